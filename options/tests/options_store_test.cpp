/*
 * Saves options to an XML settings file and loads them back, checking the bytes written, the
 * values read and what is left out. A test class with one property of each stored kind, nested
 * groups and a child options object covers the property walk. The helpers saved and load each use
 * their own temporary file, so the only thing passed between two objects is the XML text. Expected
 * files fix the exact format, and short handwritten attributes test values that the program would
 * not write itself.
 */
#include "foundation/xml/xml_ini_store.h"
#include "options/custom_properties.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>

using options::TCheckFileMode;
using options::TCustomProperties;

using foundation::IXMLIniPtr;
using foundation::TXMLIni;

namespace {

// A nested group with a group of its own.
class InnerGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Label MEMBER label)
    Q_PROPERTY(int Level MEMBER level)
public:
    using QObject::QObject;
    QString label;
    int level = 0;
};

// The nested group has a read function but no write function, so loading has to fill the existing
// object in place rather than replace it.
class OuterGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(InnerGroup* Inner READ innerGroup CONSTANT)
public:
    // The parent given to the inner group makes Qt delete it together with this object; the raw
    // pointer is only for access.
    explicit OuterGroup(QObject* parent) : QObject(parent), inner(new InnerGroup(this)) {}
    InnerGroup* innerGroup() const { return inner; }
    double ratio = 0.5;
    InnerGroup* inner;
};

// An options object inside an options object: saved through its own list.
class ChildOptions : public TCustomProperties {
    Q_OBJECT
public:
    using TCustomProperties::TCustomProperties;
};

// One published property of every stored kind.
class KindsOptions : public TCustomProperties {
    Q_OBJECT
    Q_CLASSINFO("CmdIgnore", "Hidden")
    Q_PROPERTY(QString Text MEMBER text)
    Q_PROPERTY(QByteArray Bytes MEMBER bytes)
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(int Number MEMBER number)
    Q_PROPERTY(qint64 Big MEMBER big)
    Q_PROPERTY(uint Unsigned MEMBER unsignedValue)
    Q_PROPERTY(double Real MEMBER real)
    Q_PROPERTY(QChar Letter MEMBER letter)
    Q_PROPERTY(Colour Shade MEMBER shade)
    Q_PROPERTY(Parts Sections READ getSections WRITE setSections)
    Q_PROPERTY(OuterGroup* Outer READ outerGroup CONSTANT)
    Q_PROPERTY(ChildOptions* Child READ child CONSTANT)
    Q_PROPERTY(QString Hidden MEMBER hidden)
    Q_PROPERTY(QString WizardPage MEMBER wizardPage)
    Q_PROPERTY(QString CMDLine MEMBER cmdLine)
    Q_PROPERTY(QString ReadOnly READ readOnly)
public:
    enum Colour { clRed, clGreen, clBlue };
    // Registers the value names with the meta-object, through which code that knows only the
    // property can turn a value into its name and back.
    Q_ENUM(Colour)
    enum Part { ptHead = 1, ptBody = 2, ptTail = 4 };
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    explicit KindsOptions(QObject* parent = nullptr)
        : TCustomProperties(parent), outer(new OuterGroup(this)), childOptions(new ChildOptions(this))
    {
    }
    OuterGroup* outerGroup() const { return outer; }
    ChildOptions* child() const { return childOptions; }
    // The property has no write function, so nothing could set it again on loading.
    QString readOnly() const { return QStringLiteral("fixed"); }
    Parts getSections() const { return sections; }
    void setSections(Parts value) { sections = value; }

    // The start values differ from those in filledKinds, so a value that was not loaded shows up
    // in the round trip. The text starts filled because its saved value is empty.
    QString text = QStringLiteral("start");
    QByteArray bytes = "raw";
    bool flag = false;
    int number = 1;
    qint64 big = 2;
    uint unsignedValue = 3;
    double real = 0.0;
    QChar letter = u'a';
    Colour shade = clRed;
    Parts sections = ptHead;
    OuterGroup* outer;
    ChildOptions* childOptions;
    QString hidden;
    QString wizardPage;
    QString cmdLine;
};

using testing_support::qpath;

QByteArray golden(const char* name)
{
    QFile file(QString::fromStdString((testing_support::sourceDir() / "options/tests/data" / name).string()));
    // A non-fatal check, as a fatal one cannot be used in a function that returns a value. If the
    // file is missing, the result is empty and the caller's comparison fails too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden file " << name;
    return file.readAll();
}

// The options saved under Desktop\Properties of a new settings file, as written.
QByteArray saved(const TCustomProperties& options)
{
    testing_support::TempDir dir;
    const QString path = qpath(dir / "desktop.xml");
    {
        // The inner scope releases the store before the file is read back. Flush is checked inside
        // it, so a failed write is reported where it happens.
        const IXMLIniPtr ini = TXMLIni::Create(path);
        bool opened = false;
        // The file is new, so the key has to be created; load passes false instead and expects to
        // find it.
        EXPECT_TRUE(ini->OpenKey(QStringLiteral("Desktop\\Properties"), true, opened).ok());
        options.SaveToIni(*ini);
        bool written = false;
        EXPECT_TRUE(ini->Flush(written).ok());
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A fatal check here leaves only this function. The caller goes on with options that were not
// loaded, and its own checks then fail as well.
void load(TCustomProperties& options, const QByteArray& xml)
{
    testing_support::TempDir dir;
    const QString path = qpath(dir / "desktop.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    // Closed before the store opens the same path, so that all buffered bytes are in the file.
    file.close();
    const IXMLIniPtr ini = TXMLIni::Create(path);
    bool opened = false;
    ASSERT_TRUE(ini->OpenKey(QStringLiteral("Desktop\\Properties"), false, opened).ok());
    // The call can succeed without finding the key, so the flag is checked apart from the status.
    ASSERT_TRUE(opened);
    options.LoadFromIni(*ini);
}

// A settings file whose Properties key holds the given attributes.
QByteArray properties(const char* attributes)
{
    // The attributes go in unescaped, so the caller decides whether a "<" is written raw or as an
    // entity.
    return QByteArray("<?xml version=\"1.0\"?>\r\n<Desktop>\r\n  <Properties ") + attributes + "/>\r\n</Desktop>\r\n";
}

// The same expected file is used for an untouched object in a later test. The destination, log
// template and NoGUI values set here must therefore leave no trace in the output.
TEST(OptionsStore, DefaultsSaveInOrderWithEmptyTextMarks)
{
    TCustomProperties options;
    options.SetDestination(QStringLiteral("/out/x.pst"));
    options.setProperty("LogTemplate", QStringLiteral("ignored"));
    options.setProperty("NoGUI", true);
    EXPECT_EQ(saved(options).toStdString(), golden("default_options.xml").toStdString());
}

KindsOptions* filledKinds(KindsOptions& source)
{
    source.text.clear();
    // Two UTF-8 bytes for one letter, to show that bytes outside ASCII survive the text file.
    source.bytes = "b\xc3\xa4r";
    source.flag = true;
    source.number = -42;
    // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // change it.
    source.big = 9007199254740993LL;
    // Above the largest 32-bit signed value, 2147483647, so reading it as a signed int would fail
    // or wrap.
    source.unsignedValue = 4000000000u;
    // The fraction is 9/16, exact in binary, which lets the test compare doubles for equality.
    source.real = 1234.5625;
    source.letter = QChar(0x20AC);
    source.shade = KindsOptions::clBlue;
    // Bits 1 and 4 with 2 left out, so the set is neither a single name nor a full range.
    source.sections = KindsOptions::Parts(KindsOptions::ptHead | KindsOptions::ptTail);
    source.outer->ratio = -0.125;
    // Holds characters that have a meaning in XML, so it comes back intact only if they are
    // escaped and read back properly.
    source.outer->inner->label = QStringLiteral("deep & <odd>");
    source.outer->inner->level = 7;
    source.childOptions->ProcessedFiles()->FErrorFolder = QStringLiteral("/err");
    source.hidden = QStringLiteral("never");
    source.wizardPage = QStringLiteral("never");
    source.cmdLine = QStringLiteral("never");
    return &source;
}

TEST(OptionsStore, EveryKindRoundTripsWhateverTheLocale)
{
    const QLocale before;
    // German writes a decimal comma and groups digits with dots. If numbers were formatted by the
    // default locale, 1234.5625 would differ from the expected file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KindsOptions source;
    filledKinds(source);
    const QByteArray xml = saved(source);
    EXPECT_EQ(xml.toStdString(), golden("every_kind.xml").toStdString());

    KindsOptions target;
    // Loads the stored file rather than the text just saved, so reading is tied to the fixed
    // format as well.
    load(target, golden("every_kind.xml"));
    EXPECT_EQ(target.text, QString());
    EXPECT_EQ(target.bytes, source.bytes);
    EXPECT_TRUE(target.flag);
    EXPECT_EQ(target.number, -42);
    EXPECT_EQ(target.big, source.big);
    EXPECT_EQ(target.unsignedValue, source.unsignedValue);
    EXPECT_EQ(target.real, 1234.5625);
    EXPECT_EQ(target.letter, QChar(0x20AC));
    EXPECT_EQ(target.shade, KindsOptions::clBlue);
    EXPECT_EQ(target.sections, source.sections);
    EXPECT_EQ(target.outer->ratio, -0.125);
    EXPECT_EQ(target.outer->inner->label, QStringLiteral("deep & <odd>"));
    EXPECT_EQ(target.outer->inner->level, 7);
    EXPECT_EQ(target.childOptions->ProcessedFiles()->FErrorFolder, QStringLiteral("/err"));
    EXPECT_EQ(target.hidden, QString());
    // The source's Hidden value is "never" and the target's is empty, yet both save the same text,
    // so that property is not written.
    EXPECT_EQ(saved(target).toStdString(), xml.toStdString());
    // The default locale belongs to the whole process; it is put back so that later tests do not
    // run with the German one.
    QLocale::setDefault(before);
}

TEST(OptionsStore, ClearedStringIsSavedAndReloadedEmpty)
{
    TCustomProperties cleared;
    cleared.ProcessedFiles()->FSuccessFolder.clear();
    TCustomProperties target;
    // The target starts with a value because a cleared string must overwrite it. If the empty
    // string were simply left out of the file, the old folder would stay.
    target.ProcessedFiles()->FSuccessFolder = QStringLiteral("/was/set");
    load(target, saved(cleared));
    EXPECT_EQ(target.ProcessedFiles()->FSuccessFolder, QString());

    KindsOptions kinds;
    kinds.bytes = "set";
    kinds.text = QStringLiteral("set");
    // The mark for empty text is read the same whether its brackets are raw or written as
    // entities.
    load(kinds, properties("Bytes=\"<#0>\" Text=\"&lt;#0&gt;\""));
    EXPECT_TRUE(kinds.bytes.isEmpty());
    EXPECT_TRUE(kinds.text.isEmpty());
}

TEST(OptionsStore, HandEditedValues)
{
    // One unknown name rejects a whole set, so "ptBody,ptNone" leaves ptHead. Brackets, blanks and
    // other letter case are accepted, and "<EMPTY>" clears the set. A letter is stored as its
    // decimal code: "66" gives B, while "x" gives the zero character instead of keeping the old
    // one.
    const struct {
        const char* attributes;
        bool flag;
        KindsOptions::Parts set;
        int number;
        QChar letter;
    } cases[] = {
        {"Flag=\"true\"", true, KindsOptions::ptHead, 1, u'a'},
        {"Flag=\"maybe\"", false, KindsOptions::ptHead, 1, u'a'},
        {"Sections=\"<EMPTY>\"", false, {}, 1, u'a'},
        {"Sections=\"[ptBody, pttail]\"", false, KindsOptions::Parts(KindsOptions::ptBody | KindsOptions::ptTail), 1,
         u'a'},
        {"Sections=\"ptBody,ptNone\"", false, KindsOptions::ptHead, 1, u'a'},
        {"Number=\"12x\"", false, KindsOptions::ptHead, 1, u'a'},
        {"Number=\"\"", false, KindsOptions::ptHead, 1, u'a'},
        {"Letter=\"x\"", false, KindsOptions::ptHead, 1, QChar(u'\0')},
        {"Letter=\"66\"", false, KindsOptions::ptHead, 1, QChar(u'B')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        KindsOptions options;
        // A bad value is skipped and the next one still read.
        load(options, properties((std::string(c.attributes) + " Text=\"after\"").c_str()));
        EXPECT_EQ(options.flag, c.flag);
        EXPECT_EQ(options.sections, c.set);
        EXPECT_EQ(options.number, c.number);
        EXPECT_EQ(options.letter, c.letter);
        EXPECT_EQ(options.text, QStringLiteral("after"));
    }
    TCustomProperties options;
    // Enum names also match in any letter case: "CFMSKIP" is read as cfmSkip.
    load(options, properties("KeepFolderLevel=\"3\" CheckFileMode=\"CFMSKIP\""));
    EXPECT_TRUE(options.property("KeepFolderStructure").toBool());  // missing: unchanged
    EXPECT_EQ(options.property("KeepFolderLevel").toInt(), 3);
    EXPECT_EQ(options.property("CheckFileMode").value<TCheckFileMode>(), TCustomProperties::cfmSkip);
}

// The file has no key for the nested object, which must be taken as "no change" and not as a set
// of empty values.
TEST(OptionsStore, MissingSubKeyKeepsNestedValues)
{
    TCustomProperties options;
    options.ProcessedFiles()->FErrorFolder = QStringLiteral("/keep");
    load(options, properties("MaxPages=\"5\""));
    EXPECT_EQ(options.ProcessedFiles()->FErrorFolder, QStringLiteral("/keep"));
    EXPECT_EQ(options.property("MaxPages").toInt(), 5);
}

TEST(OptionsStore, IgnoreListIsHonouredPerObject)
{
    TCustomProperties first;
    // Names are separated by semicolons and a trailing one does no harm.
    first.SetIgnoreProps(QStringLiteral("converttype;MaxPages;"));
    TCustomProperties second;
    second.SetIgnoreProps(QStringLiteral("CopyDateStamps"));
    const QByteArray a = saved(first);
    const QByteArray b = saved(second);
    EXPECT_FALSE(a.contains("MaxPages"));
    EXPECT_TRUE(a.contains("CopyDateStamps"));
    EXPECT_TRUE(b.contains("MaxPages"));
    EXPECT_FALSE(b.contains("CopyDateStamps"));
    // A third object without a list of its own still saves the defaults, so neither list above
    // leaked into shared state.
    EXPECT_EQ(saved(TCustomProperties()).toStdString(), golden("default_options.xml").toStdString());
}

TEST(OptionsStore, AssignCopiesSavedPropertiesAndList)
{
    TCustomProperties source;
    source.setProperty("CheckFileMode", QVariant::fromValue(TCustomProperties::cfmRename));
    source.ProcessedFiles()->FSuccessFolder = QStringLiteral("/done");
    source.SetDestination(QStringLiteral("/out/a.pst"));
    source.SetPropertyOptions(TCustomProperties::potPreview);
    source.List().Add(QStringLiteral("/in/a.ost"));

    TCustomProperties target;
    target.SetDestination(QStringLiteral("/out/b.pst"));
    target.ProcessedFiles()->FErrorFolder = QStringLiteral("/overwritten");
    // Assign takes over what would be saved, plus the source list. An empty error folder in the
    // source overwrites the target's, while the destination and the preview option are not saved
    // properties and stay as the target had them.
    target.Assign(source);
    EXPECT_EQ(target.property("CheckFileMode").value<TCheckFileMode>(), TCustomProperties::cfmRename);
    EXPECT_EQ(target.ProcessedFiles()->FSuccessFolder, QStringLiteral("/done"));
    EXPECT_EQ(target.ProcessedFiles()->FErrorFolder, QString());
    EXPECT_EQ(target.Destination(), QStringLiteral("/out/b.pst"));
    EXPECT_FALSE(target.Preview());
    ASSERT_EQ(target.List().Count(), 1);
    EXPECT_EQ(target.List().GetPath(0), QStringLiteral("/in/a.ost"));
}

}  // namespace

#include "options_store_test.moc"
