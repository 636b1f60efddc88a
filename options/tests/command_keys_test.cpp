// The key table over published properties: switches, sets, enumerations,
// numbers, floats, nested owners, and the errors for values that name nothing.

#include "options/cmdline/command_key_errors.h"
#include "options/cmdline/command_keys.h"
#include "options/cmdline/decimal_text.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <optional>

using options::EInvalidCommandKey;
using options::ReadDecimalNumber;
using options::TCommandKeys;
using options::TCommandRecord;
using options::TPropertyFormat;

namespace {

// The nested object behind Sub, reached by the dotted path "Sub.Name".
class Child : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
public:
    using QObject::QObject;
    QString name;
};

// Has a property for each kind of value the table converts. The starting values matter, because
// the tests tell a set property from an untouched one by comparing with them.
class Options : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Keep MEMBER keep)
    Q_PROPERTY(int Level MEMBER level)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(Three Mode MEMBER mode)
    Q_PROPERTY(Two Pair MEMBER pair)
    Q_PROPERTY(Parts Members READ getMembers WRITE setMembers)
    Q_PROPERTY(Child* Sub READ sub CONSTANT)
    Q_PROPERTY(bool NoGUI MEMBER noGUI)
public:
    enum Three { mFirst, mSecond, mThird };
    Q_ENUM(Three)
    enum Two { pNo, pYes };
    // Having just two values is what lets the bare key "-pair" act as a switch and select pYes;
    // the same form leaves the three-valued Mode alone.
    Q_ENUM(Two)
    enum Part { a = 1, b = 2, c = 4 };
    // The members are single bits, so "a,b" combines to 1 | 2 = 3.
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    Child* sub() const { return m_sub; }
    Parts getMembers() const { return members; }
    void setMembers(Parts value) { members = value; }

    // Starts true so that "-keep:off" makes a visible change, and so that the key without a
    // property can be seen to leave it alone.
    bool keep = true;
    int level = 0;
    double ratio = 0;
    // Starts at the value that has no alias in modeAliases, so choosing either alias is a change
    // and an ignored value still reads mSecond.
    Three mode = mSecond;
    Two pair = pNo;
    Parts members;
    bool noGUI = false;

private:
    // The parent deletes it together with the Options object.
    Child* m_sub = new Child(this);
};

// Gives aliases to the values 0 and 2 of Mode: first the value, then the long name, the short name
// and a description. The enumeration's own names stay usable beside them, so "MTHIRD" still
// selects 2.
std::unique_ptr<TPropertyFormat> modeAliases()
{
    auto format = std::make_unique<TPropertyFormat>();
    format->Add(0, QStringLiteral("first"), QStringLiteral("f"), QStringLiteral("the first"));
    format->Add(2, QStringLiteral("third"), QStringLiteral("t"), QStringLiteral("the third"));
    return format;
}

// Registers the keys that the tests share. The arguments are the property path, the key as typed,
// a text and the category, with an optional alias list. A hyphen at the start of a key marks the
// switch form. Tests count the entries of a category, so a key added here changes those numbers.
void addTestKeys(TCommandKeys& keys)
{
    keys.Add(QStringLiteral("Keep"), QStringLiteral("-keep"), QStringLiteral("Keep"), QStringLiteral("Main"));
    keys.Add(QStringLiteral("Level"), QStringLiteral("-level"), QStringLiteral("Level"), QStringLiteral("Main"));
    // A second key for the same property: "-level" passes an empty value, which an integer
    // refuses, while "lvl" takes the argument after it.
    keys.Add(QStringLiteral("Level"), QStringLiteral("lvl"), QStringLiteral("Level"), QStringLiteral("Main"));
    keys.Add(QStringLiteral("Ratio"), QStringLiteral("ratio"), QStringLiteral("Ratio"), QStringLiteral("Main"));
    keys.Add(QStringLiteral("Mode"), QStringLiteral("mode"), QStringLiteral("Mode"), QStringLiteral("Other"),
             modeAliases());
    keys.Add(QStringLiteral("Mode"), QStringLiteral("-mode3"), QStringLiteral("Mode"), QStringLiteral("Other"));
    keys.Add(QStringLiteral("Pair"), QStringLiteral("-pair"), QStringLiteral("Pair"), QStringLiteral("Other"));
    keys.Add(QStringLiteral("Members"), QStringLiteral("set"), QStringLiteral("Set"), QStringLiteral("Other"));
    // The category is spelled "main" here and "Main" above, to show that the two are merged.
    keys.Add(QStringLiteral("Sub.Name"), QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("main"));
    // Options has no property of this name, so the key is accepted on the command line and sets
    // nothing. Its empty category name makes a third category.
    keys.Add(QStringLiteral("Nothing"), QStringLiteral("-code"), QStringLiteral("In code"), QString());
}

class KeyTable : public ::testing::Test {
protected:
    KeyTable() : keys(&options) { addTestKeys(keys); }

    // Runs a command line (program path added); the error text, empty when none.
    QString run(const QStringList& args)
    {
        try {
            keys.ProcessCommandLine(QStringList{QStringLiteral("/usr/bin/tarvel")} + args);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Must stay before keys: members are built in this order and destroyed in reverse, and keys is
    // given a pointer to this object.
    Options options;
    TCommandKeys keys;
};

TEST_F(KeyTable, CommandLinesSetTheBoundProperties)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* property;
        QVariant expected;
    };
    // Enumerations and sets are expected as plain integers. "[a, b,,c]" skips the empty part and
    // gives 1 | 2 | 4 = 7, and " 2 .25" loses its blanks before it is read as 2.25.
    const QList<Case> cases{
        {"switch on", {"-keep"}, "Keep", true},
        {"switch off", {"-keep:off"}, "Keep", false},
        {"switch on by state", {"-keep:on"}, "Keep", true},
        {"switch off, any case", {"-KEEP:OFF"}, "Keep", false},
        {"two-valued enumeration as a switch", {"-pair"}, "Pair", int(Options::pYes)},
        {"three-valued enumeration ignores an empty value", {"-mode3"}, "Mode", int(Options::mSecond)},
        {"integer", {"lvl", "12"}, "Level", 12},
        {"glued integer", {"-lvl7"}, "Level", 7},
        {"float with a comma", {"ratio", "1,5"}, "Ratio", 1.5},
        {"float with a period", {"ratio", "1.5"}, "Ratio", 1.5},
        {"float with blanks", {"ratio", " 2 .25"}, "Ratio", 2.25},
        {"alias by long name", {"mode", "third"}, "Mode", int(Options::mThird)},
        {"alias by short name", {"mode", "F"}, "Mode", int(Options::mFirst)},
        {"member name", {"mode", "MTHIRD"}, "Mode", int(Options::mThird)},
        {"set in brackets", {"set", "[a, b,,c]"}, "Members", int(Options::a | Options::b | Options::c)},
        {"set without brackets", {"set", "a,b"}, "Members", int(Options::a | Options::b)},
        {"empty set", {"set", "[]"}, "Members", 0},
        {"key without property", {"-code"}, "Keep", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own object and table, so a value set by an earlier case cannot make a
        // later one pass.
        Options fresh;
        TCommandKeys table(&fresh);
        addTestKeys(table);
        table.ProcessCommandLine(QStringList{QStringLiteral("tarvel")} + c.args);
        const QVariant value = fresh.property(c.property);
        // The comparison follows the type read back. An enumeration or set comes as its own type
        // and not as int, so those are compared through toInt.
        if (value.metaType().id() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble());
        else if (value.metaType().id() == QMetaType::Bool)
            EXPECT_EQ(value.toBool(), c.expected.toBool());
        else
            EXPECT_EQ(value.toInt(), c.expected.toInt());
    }
}

TEST_F(KeyTable, ValuesThatNameNothingAreErrorsNamingValueAndKey)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* error;
    };
    // The message quotes the value as it was typed, so a set with one bad member is reported
    // whole. 99999999999 is a well-formed number but lies above 2147483647, the largest 32-bit
    // int.
    const QList<Case> cases{
        {"switch-form integer", {"-level"}, "invalid value \"\" for key -level"},
        {"integer that is no number", {"lvl", "ten"}, "invalid value \"ten\" for key lvl"},
        {"integer too large", {"lvl", "99999999999"}, "invalid value \"99999999999\" for key lvl"},
        {"float that is no number", {"ratio", "abc"}, "invalid value \"abc\" for key ratio"},
        // Neither separator may be dropped as a thousands mark.
        {"float with two separators", {"ratio", "1.000,5"}, "invalid value \"1.000,5\" for key ratio"},
        {"alias that names nothing", {"mode", "loud"}, "invalid value \"loud\" for key mode"},
        {"ordinal out of range", {"mode", "7"}, "invalid value \"7\" for key mode"},
        {"set member that names nothing", {"set", "[a, zz]"}, "invalid value \"[a, zz]\" for key set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An untouched object supplies the starting values. The fixture's own object can serve all
        // cases, since a refused value must leave it as it began; in "[a, zz]" even the good
        // member a may not be applied.
        const Options before;
        EXPECT_EQ(run(c.args).toStdString(), c.error);
        // Nothing was changed by the refused value.
        EXPECT_EQ(options.level, before.level);
        EXPECT_EQ(options.ratio, before.ratio);
        EXPECT_EQ(options.mode, before.mode);
        EXPECT_EQ(options.members, before.members);
    }
}

TEST_F(KeyTable, EntriesNestedOwnersAndLookups)
{
    EXPECT_EQ(run({"-KEEP", "name", "x y", "lvl", "3"}), QString());
    EXPECT_EQ(options.sub()->name, QStringLiteral("x y"));
    // The entries keep the case in which a key was typed, and a switch is stored with an empty
    // value after "=".
    EXPECT_EQ(keys.FParams, (QStringList{"-KEEP=", "name=x y", "lvl=3"}));
    EXPECT_TRUE(keys.KeyExists(QStringLiteral("-keep")));
    // The hyphen is part of the key's name, so "keep" does not find "-keep".
    EXPECT_FALSE(keys.KeyExists(QStringLiteral("keep")));
    // Either name is enough: "nothing" was not given, but "LVL" matches the entry "lvl=3" without
    // regard to case.
    EXPECT_TRUE(keys.KeyExists(QStringLiteral("nothing"), QStringLiteral("LVL")));
    // For a dotted path the owner is the object that holds the last part, here the nested one.
    EXPECT_EQ(keys.GetKeyOwner(QStringLiteral("Sub.Name")), options.sub());
    EXPECT_EQ(keys.GetKeyOwner(QStringLiteral("Level")), &options);

    // An ASSERT, because the next line dereferences the result.
    ASSERT_NE(keys.FindCommand(QStringLiteral("RATIO")), nullptr);
    EXPECT_EQ(keys.FindCommand(QStringLiteral("RATIO"))->ShortName, QStringLiteral("ratio"));
    // A command is found by its property path as well as by its key.
    EXPECT_EQ(keys.FindCommand(QStringLiteral("sub.name"))->ShortName, QStringLiteral("name"));
    EXPECT_EQ(keys.FindCommand(QStringLiteral("zz")), nullptr);

    EXPECT_EQ(run({"-zz"}).toStdString(), "Unknown param zz");
    // Shows that the call throws at all; the try block below would pass in silence if it did not.
    // The text also differs from the parser's "Unknown param zz" for the same name.
    EXPECT_THROW(keys.SetKey(QStringLiteral("zz"), QString()), EInvalidCommandKey);
    try {
        keys.SetKey(QStringLiteral("zz"), QString());
    } catch (const EInvalidCommandKey& e) {
        EXPECT_STREQ(e.what(), "Invalid command key name zz");
    }
    // addTestKeys registers no such key, yet SetKey reaches the NoGUI property; the empty value
    // switches it on.
    keys.SetKey(QStringLiteral("-NoGui"), QString());
    EXPECT_TRUE(options.noGUI);
    // A long name reaches the property as well.
    keys.SetKey(QStringLiteral("Keep"), QStringLiteral("false"));
    EXPECT_FALSE(options.keep);
}

TEST_F(KeyTable, ParserKeysCategoriesAndRemoval)
{
    // A switch on a Boolean adds its ":off" and ":on" forms to the names given to the parser. A
    // key that takes a value has no such forms.
    const QStringList parserKeys = keys.ParserKeys();
    EXPECT_TRUE(parserKeys.contains(QStringLiteral("-keep:off")));
    EXPECT_TRUE(parserKeys.contains(QStringLiteral("-keep:on")));
    EXPECT_FALSE(parserKeys.contains(QStringLiteral("lvl:off")));

    // "main" and "Main" are one category.
    EXPECT_EQ(keys.CategoryCount(), 3);
    keys.GetCategory(QStringLiteral("Other"))->FIndex = 100;
    keys.GetCategory(QStringLiteral("MAIN"))->FIndex = 200;
    // Sorting follows FIndex, so Other with 100 comes before Main with 200; the unnamed category
    // is expected after both.
    keys.SortCategories();
    EXPECT_EQ(keys.GetCategories(0)->FName, QStringLiteral("Other"));
    EXPECT_EQ(keys.GetCategories(1)->FName, QStringLiteral("Main"));
    EXPECT_EQ(keys.GetCategories(2)->FName, QString());
    // The five are "-keep", "-level", "lvl", "ratio" and "name", the last one registered under
    // "main".
    EXPECT_EQ(keys.GetCategory(QStringLiteral("main"))->FList.size(), 5);

    TCommandRecord* ratio = keys.FindCommand(QStringLiteral("ratio"));
    // Removal has to reach the lookup, the category list and the names known to the parser, and
    // the checks below cover those three. They search by name again and do not use the pointer.
    keys.RemoveCommand(ratio);
    EXPECT_EQ(keys.FindCommand(QStringLiteral("ratio")), nullptr);
    EXPECT_EQ(keys.GetCategory(QStringLiteral("main"))->FList.size(), 4);
    EXPECT_EQ(run({"-ratio", "2"}).toStdString(), "Unknown param ratio");
}

TEST(CommandKeyTexts, ExpandValueAndDecimalNumbers)
{
    // Without the C++ escaping the input is C:, two backslashes, x, a backslash and n. The pair
    // becomes one backslash, and the last two characters become a line break.
    EXPECT_EQ(TCommandKeys::ExpandValue(QStringLiteral("C:\\\\x\\n")), QStringLiteral("C:\\x\n"));
    // The pair of backslashes is consumed first, so its second half cannot join the n to form a
    // line break.
    EXPECT_EQ(TCommandKeys::ExpandValue(QStringLiteral("a\\\\nb")), QStringLiteral("a\\nb"));
    EXPECT_EQ(TCommandKeys::ExpandValue(QStringLiteral("plain")), QStringLiteral("plain"));

    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // A comma or a period may be the decimal mark, and blanks are dropped, so "1 000" is 1000.
    // Text holding both marks is refused, as it does not say which one is decimal.
    const Case cases[] = {{"1,5", 1.5},       {"1.5", 1.5},       {"-0,25", -0.25},
                          {"12", 12.0},       {"1 000", 1000.0},  {"1,000.5", std::nullopt},
                          {"", std::nullopt}, {"x", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact comparison works here because 1.5, -0.25, 12 and 1000 have exact binary forms.
        EXPECT_EQ(ReadDecimalNumber(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(PropertyFormat, AliasesConvertAndName)
{
    TPropertyFormat format;
    format.Add(0, QStringLiteral("o"), QStringLiteral("overwrite"), QStringLiteral("Overwrite"));
    format.Add(QStringLiteral("txt"), QStringLiteral("text"), QStringLiteral("t"), QString());
    EXPECT_EQ(format.Convert(QStringLiteral("OVERWRITE")), QVariant(0));
    // Text that matches no alias comes back unchanged, so a caller that must tell the two apart
    // asks CanConvert.
    EXPECT_EQ(format.Convert(QStringLiteral("other")), QVariant(QStringLiteral("other")));
    EXPECT_TRUE(format.CanConvert(QStringLiteral("T")));
    // The flag chooses the long name, which is the second argument of Add whatever its length: "o"
    // here, with "overwrite" as the short one.
    EXPECT_EQ(format.GetName(0, true), QStringLiteral("o"));
    EXPECT_EQ(format.GetName(QStringLiteral("TXT"), false), QStringLiteral("t"));
    EXPECT_EQ(format.GetName(5, false), QString());
    format.Remove(0);
    EXPECT_EQ(format.Count(), 1);
}

// A list filled on first use is made once, by whichever call comes first,
// and answers as if it had been filled when it was made.
TEST(PropertyFormat, FilledOnFirstUseIsFilledOnceByAnyCall)
{
    using Use = std::function<void(TPropertyFormat&)>;
    // Each call is tried as the very first one on a new list, so a method that forgets to fill the
    // list before working fails its own case.
    const std::pair<const char*, Use> uses[] = {
        {"Count", [](TPropertyFormat& f) { EXPECT_EQ(f.Count(), 2); }},
        {"Get", [](TPropertyFormat& f) { EXPECT_EQ(f.Get(1).LongName, QStringLiteral("de")); }},
        {"Convert",
         [](TPropertyFormat& f) { EXPECT_EQ(f.Convert(QStringLiteral("DE")), QVariant(QStringLiteral("de"))); }},
        {"CanConvert", [](TPropertyFormat& f) { EXPECT_TRUE(f.CanConvert(QStringLiteral("en"))); }},
        {"GetName", [](TPropertyFormat& f) { EXPECT_EQ(f.GetName(QStringLiteral("de"), true), QStringLiteral("de")); }},
        {"Remove",
         [](TPropertyFormat& f) {
             f.Remove(QStringLiteral("en"));
             EXPECT_EQ(f.Count(), 1);
         }},
        {"Add",
         [](TPropertyFormat& f) {
             f.Add(QStringLiteral("fr"), QStringLiteral("fr"), QStringLiteral("fr"), QString());
             // Stops this lambda before Get(2) if the entry is missing; the loop below still goes
             // on.
             ASSERT_EQ(f.Count(), 3);
             EXPECT_EQ(f.Get(2).LongName, QStringLiteral("fr"));  // after the filled ones
         }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        int fills = 0;
        // The filler adds through the same public Add that triggers filling, so those inner calls
        // must not start another fill. The counter is captured by reference to catch that.
        const auto format = TPropertyFormat::FilledOnFirstUse([&fills](TPropertyFormat& f) {
            ++fills;
            f.Add(QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("English"));
            f.Add(QStringLiteral("de"), QStringLiteral("de"), QStringLiteral("de"), QStringLiteral("German"));
        });
        EXPECT_EQ(fills, 0);
        use(*format);
        // One more call after the first use, to show that the list is not filled again.
        format->Count();
        EXPECT_EQ(fills, 1);
    }
}

}  // namespace

#include "command_keys_test.moc"
