// The key table as a scheme shapes it: removed and added keys, value
// aliases from subkeys, the convert-type key, the filter and help attributes.

#include "foundation/xml/xml_parser.h"
#include "options/cmdline/key_value_format.h"
#include "options/cmdline/xml_command_keys.h"
#include "options/cmdline/xml_property_format.h"
#include "options/converter_options.h"
#include "options/properties_class.h"

#include <gtest/gtest.h>

using options::CommandKeysClass;
using options::FormatOneValue;
using options::PropertiesClass;
using options::SchemeFilterText;
using options::TCommandRecord;
using options::TConverterCommandKeys;
using options::TConverterOptions;
using options::TCustomProperties;
using options::TLogKinds;
using options::TPropertiesClass;

namespace {

using foundation::TxmlNode;

// TakeRoot hands the tree to the caller, so the nodes outlive the local parser. The elements of
// the text become children of the returned root, which is why the tests look up cmd and the others
// beneath it.
std::unique_ptr<TxmlNode> parse(const char* xml)
{
    foundation::TxmlParser parser;
    parser.LoadFromBytes(QByteArray(xml));
    return parser.TakeRoot();
}

// The order of the top-level elements matters: cmd, converters and the two filters are nodes 0 to
// 3, and a test fetches the filters by index. In a raw string the \n of the comment value is a
// backslash and a letter, not a line break.
const char* const kScheme = R"xml(<cmd relative_paths="1" options="No_Destination">
  <key name="-kfs" options="ignore"/>
  <key name="log" desc="changed" options="other"/>
  <key name="zz" options="ignore" property="LimitCount"/>
  <example> {b}x{/b} </example>
  <category name="Extra" index="50">
    <key name="mode" property="LogMode" desc="a &lt;b&gt;">
      <subkey name="a(ppend)" value="LMAPPEND" desc="at the end"/>
      <subkey name="x" value="nomember"/>
      <comment value="line1\nline2"/>
      <description help="false" caption="Cap &lt;i&gt;" visible="false"/>
    </key>
    <key name="pk" property="PackFileName">
      <subkey name="o(verwrite)"/>
      <description visible="NoGUI" value_format="[%s]"/>
    </key>
    <example>two</example>
  </category>
</cmd>
<converters>
  <convert value="pdf"><wizard caption="PDF files"/><convert value="pdfa"/></convert>
  <convert value="tif" options="x,nocmd"><convert value="tiff"/></convert>
</converters>
<filter><item ext="ost"/><item ext="pst" primary="1"/></filter>
<filter><item ext="ost"/><item ext="pst"/></filter>)xml";

// Builds the key table from kScheme anew for each test. The table is made from nodes of m_scheme,
// so m_scheme is declared first and destroyed after m_keys.
class SchemeKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PropertiesClass() gives access to a setting shared by the whole process: it is saved
        // here and put back in TearDown. It must be set before the table is made, which throws
        // without it.
        m_saved = PropertiesClass();
        PropertiesClass() = [](QObject* parent) { return std::make_unique<TCustomProperties>(parent); };
        m_scheme = parse(kScheme);
        m_keys = CommandKeysClass()(m_scheme->FindNode("cmd"), m_scheme->FindNode("converters"),
                                    m_scheme->FindNode("filter"));
    }
    void TearDown() override { PropertiesClass() = m_saved; }

    TPropertiesClass m_saved;
    std::unique_ptr<TxmlNode> m_scheme;
    std::unique_ptr<TConverterCommandKeys> m_keys;
};

TEST_F(SchemeKeys, TheSchemeRemovesAddsAndKeepsKeys)
{
    EXPECT_EQ(m_keys->FindCommand("-kfs"), nullptr);
    // The ignore option wins even where the entry names a property, so zz is not added.
    EXPECT_EQ(m_keys->FindCommand("zz"), nullptr);
    // A key that exists keeps its definition.
    EXPECT_EQ(m_keys->FindCommand("log")->Description.left(16), QStringLiteral("<Log file name> "));
    EXPECT_TRUE(m_keys->NoDestination);
    EXPECT_TRUE(m_keys->AcceptRelativePaths);

    const TCommandRecord* mode = m_keys->FindCommand("mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->LongName, QStringLiteral("LogMode"));
    // The description comes out with its angle brackets escaped, whereas the caption of the same
    // key, checked further down, has them plain.
    EXPECT_EQ(mode->Description, QStringLiteral("a &lt;b&gt;"));
    EXPECT_EQ(mode->Comment, QStringLiteral("line1<br>line2"));
    EXPECT_EQ(mode->Category->FName, QStringLiteral("Extra"));
    EXPECT_EQ(mode->Category->FIndex, 50);
    ASSERT_NE(mode->Format, nullptr);
    // The alias that names no member was left out.
    ASSERT_EQ(mode->Format->Count(), 1);
    // Brackets in a subkey name give two spellings: a(ppend) has the short name ppend, the text
    // inside, and the long name append, the whole without brackets. Its value LMAPPEND finds the
    // member lmAppend regardless of case and is held as an int.
    EXPECT_EQ(mode->Format->Get(0).ShortName, QStringLiteral("ppend"));
    EXPECT_EQ(mode->Format->Get(0).LongName, QStringLiteral("append"));
    EXPECT_EQ(mode->Format->Get(0).Value, QVariant(int(TLogKinds::lmAppend)));

    const TCommandRecord* pk = m_keys->FindCommand("pk");
    ASSERT_NE(pk->Format, nullptr);
    EXPECT_EQ(pk->Format->Get(0).ShortName, QStringLiteral("verwrite"));
    EXPECT_EQ(pk->Format->Get(0).LongName, QStringLiteral("overwrite"));
    // This subkey has no value attribute, so its short name, as a string, is the value.
    EXPECT_EQ(pk->Format->Get(0).Value, QVariant(QStringLiteral("verwrite")));

    // An example directly under cmd belongs to the category with the empty name. Its braces become
    // angle brackets and the blanks around it are dropped.
    EXPECT_EQ(m_keys->GetCategory(QString())->FExamples.value(0).first, QStringLiteral("<b>x</b>"));
    // Categories are found regardless of case: the scheme writes Extra.
    EXPECT_EQ(m_keys->GetCategory("extra")->FExamples.value(0).first, QStringLiteral("two"));
    EXPECT_EQ(m_keys->GetDefFilter(), QStringLiteral("pst"));
}

TEST_F(SchemeKeys, ConvertTypeKeyAndFilterTexts)
{
    // No key element defines c: it comes from the converters node. Nested converters are listed
    // flat after their parent, giving pdf and pdfa, while nocmd on tif keeps out both tif and the
    // tiff inside it.
    const TCommandRecord* c = m_keys->FindCommand("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->LongName, QStringLiteral("ConvertTypeCmd"));
    EXPECT_EQ(c->Category->FName, QStringLiteral("Conversion"));
    EXPECT_EQ(c->Category->FIndex, 400);
    ASSERT_EQ(c->Format->Count(), 2);
    EXPECT_EQ(c->Format->Get(0).ShortName, QStringLiteral("pdf"));
    EXPECT_EQ(c->Format->Get(0).Description, QStringLiteral("PDF files"));
    EXPECT_EQ(c->Format->Get(1).ShortName, QStringLiteral("pdfa"));

    const QList<TxmlNode*> filters{m_scheme->GetNodes(2), m_scheme->GetNodes(3)};
    // An item marked primary is the whole filter text. Without one, the extensions are joined with
    // semicolons in scheme order, as in ost;pst.
    EXPECT_EQ(SchemeFilterText(*filters.at(0)), QStringLiteral("pst"));
    EXPECT_EQ(SchemeFilterText(*filters.at(1)), QStringLiteral("ost;pst"));

    // The whole text must match.
    const std::unique_ptr<TxmlNode> longer = parse(R"(<cmd options="no_destination,x"/>)");
    EXPECT_FALSE(CommandKeysClass()(longer->FindNode("cmd"), nullptr, nullptr)->NoDestination);
}

TEST_F(SchemeKeys, AliasesOfTheSchemeSetTheirProperty)
{
    // SetKey writes to this same object, so the reference taken beforehand shows the change.
    TCustomProperties& options = *m_keys->GetProperties();
    m_keys->SetKey("mode", "append");
    EXPECT_EQ(options.GetLogMode(), TLogKinds::lmAppend);
    // The scheme does list x, but its value names no member, so the alias was dropped and the key
    // refuses it.
    EXPECT_THROW(m_keys->SetKey("mode", "x"), std::runtime_error);
}

TEST_F(SchemeKeys, HelpAttributesOfTheDescription)
{
    const TCommandRecord* mode = m_keys->FindCommand("mode");
    const TCommandRecord* pk = m_keys->FindCommand("pk");
    const TCommandRecord* log = m_keys->FindCommand("log");
    // The help attribute decides this and visible decides ShowInDescription. Without a help
    // attribute, as for pk, the key is shown.
    EXPECT_FALSE(m_keys->IsHelpCommandVisible(mode));
    EXPECT_TRUE(m_keys->IsHelpCommandVisible(pk));
    EXPECT_EQ(m_keys->GetKeyCaption(mode), QStringLiteral("Cap <i>"));
    EXPECT_FALSE(m_keys->ShowInDescription(m_keys->GetProperties(), mode));
    // The visible attribute of pk holds a property name, NoGUI, which is read from the options at
    // each call: the answer turns true once the property is set.
    EXPECT_FALSE(m_keys->ShowInDescription(m_keys->GetProperties(), pk));
    m_keys->GetProperties()->setProperty("NoGUI", true);
    EXPECT_TRUE(m_keys->ShowInDescription(m_keys->GetProperties(), pk));
    EXPECT_FALSE(m_keys->ShowInDescription(m_keys->GetProperties(), log));
    // The value_format of pk is [%s], and %s takes a QByteArray but refuses a QString, even with
    // the same text.
    EXPECT_EQ(m_keys->FormatKeyValue(QByteArray("v"), pk), QStringLiteral("[v]"));
    EXPECT_THROW(m_keys->FormatKeyValue(QStringLiteral("v"), pk), std::runtime_error);
}

TEST(SchemeKeysClass, WithoutAnOptionsClassTheTableCannotBeMade)
{
    const TPropertiesClass saved = PropertiesClass();
    PropertiesClass() = nullptr;
    // A try block rather than EXPECT_THROW, so that the message can be checked too. Neither check
    // leaves the test early, so the shared setting is restored below either way.
    try {
        CommandKeysClass()(nullptr, nullptr, nullptr);
        ADD_FAILURE() << "made without an options class";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PropertiesClass not defined");
    }
    PropertiesClass() = saved;
}

TEST(ValueFormat, PatternsTakeTheirKindsOfValue)
{
    struct Case {
        const char* pattern;
        QVariant value;
        const char* result;  // null: refused
    };
    // One value must fit one placeholder. %d takes an int or a bool (true gives 1) but neither a
    // string nor a 64-bit integer, and a second %d is refused for want of a value. %x writes
    // capitals, so 255 gives FF. %% is a literal percent sign and may leave the value unused.
    const Case cases[] = {
        {"%d pages", 12, "12 pages"}, {"%5d|", 7, "    7|"},      {"%-3d|", 7, "7  |"},
        {"%.2f", 1.5, "1.50"},        {"%x", 255, "FF"},          {"%s!", QByteArray("ab"), "ab!"},
        {"100%%", 1, "100%"},         {"%d", true, "1"},          {"%d", QStringLiteral("t"), nullptr},
        {"%s", 3, nullptr},           {"%d", qint64(1), nullptr}, {"%d %d", 1, nullptr},
    };
    for (const Case& c : cases) {
        // Names the pattern in a failure message, since all cases share the same lines.
        SCOPED_TRACE(c.pattern);
        if (c.result)
            EXPECT_EQ(FormatOneValue(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.result));
        else
            EXPECT_THROW(FormatOneValue(QString::fromLatin1(c.pattern), c.value), std::runtime_error);
    }
}

TEST(ConverterOptions, LogPathEndsWithADelimiter)
{
    TConverterOptions options;
    EXPECT_TRUE(options.LogPath().endsWith(u'/'));
    // Set without the delimiter on purpose: LogPath adds it when read, turning /var/logs into
    // /var/logs/.
    options.FLogPath = QStringLiteral("/var/logs");
    EXPECT_EQ(options.LogPath(), QStringLiteral("/var/logs/"));
    EXPECT_TRUE(options.FShowLogDialog);
    // Read by name, so this also needs SortOrder to be reachable as a property, not just as a
    // member.
    EXPECT_EQ(options.property("SortOrder").toInt(), int(TConverterOptions::sotFilesAfterFolders));
}

}  // namespace
