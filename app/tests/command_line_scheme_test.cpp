// The program's own key table, made from its embedded scheme, and the exit
// statuses of command lines run through it.

#include "app/cmdline/check_command_keys.h"
#include "app/cmdline/command_line_run.h"
#include "app/projectdata/scheme_loader.h"
#include "engine/options/tarvel_options_registration.h"
#include "engine/options/tarvel_properties.h"
#include "foundation/xml/xml_parser.h"
#include "options/cmdline/command_keys_text_help.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using options::TConverterCommandKeys;
using options::TCustomProperties;
using options::TLogInfo;

namespace {

using namespace app;

std::unique_ptr<foundation::TxmlNode> embeddedScheme()
{
    // No such file: the scheme built into the program is taken.
    return SchemeLoader().load(QStringLiteral("/nonexistent/XML/TarvelConverter.xml"));
}

// The program's key table, made from the embedded scheme as at start-up; the
// keys point into the scheme, which lives as long.
struct ProgramKeys {
    // Must be declared before the keys. Members are destroyed in reverse order, so the key table
    // goes first, while the scheme it points into still exists.
    std::unique_ptr<foundation::TxmlNode> scheme;
    std::unique_ptr<TConverterCommandKeys> keys;
};

// Registers the properties before the table is built, the same order as in the exit status test. A
// table that cannot be made is reported with EXPECT, because ASSERT does not compile in a function
// that returns a value; callers therefore get a null pointer and have to check it themselves.
ProgramKeys programKeys()
{
    engine::RegisterTarvelProperties();
    ProgramKeys made;
    made.scheme = embeddedScheme();
    QString errText;
    QTextStream err(&errText);
    made.keys = CheckCommandKeys(*made.scheme, err);
    EXPECT_NE(made.keys, nullptr) << errText.toStdString();
    return made;
}

TEST(ProgramKeyTable, TheSchemeLeavesTheseKeys)
{
    const ProgramKeys program = programKeys();
    const std::unique_ptr<TConverterCommandKeys>& keys = program.keys;
    ASSERT_NE(keys, nullptr);
    QStringList names;
    QStringList hidden;
    // Collects the short names in table order and, in the same pass, those the help does not show.
    // Both lists are compared as one string, so a key that is added, removed, renamed or moved in
    // the scheme fails the test. Hidden does not mean absent: "-r" is in both lists.
    for (int i = 0; i < keys->CommandCount(); ++i) {
        names.append(keys->GetCommands(i)->ShortName);
        if (!keys->IsHelpCommandVisible(keys->GetCommands(i)))
            hidden.append(keys->GetCommands(i)->ShortName);
    }
    EXPECT_EQ(names.join(u' ').toStdString(),
              "optionfile -ForceInternal -Debug -About lang log verbosity logmode xmllog list -ClearList -Recurse -r "
              "msuccess merror -kfl -fo -rename -ds pack adware");
    EXPECT_EQ(hidden.join(u' ').toStdString(), "-ForceInternal -Debug -r pack adware");
    // The lookup has to give null for a name the table does not have.
    EXPECT_EQ(keys->FindCommand(QStringLiteral("c")), nullptr);
    EXPECT_EQ(keys->GetDefFilter(), QStringLiteral("ost"));
    EXPECT_NE(qobject_cast<engine::TTarvelProperties*>(keys->GetProperties()), nullptr);
}

// The key help lists no key as working that this program's conversion
// ignores: each such key says so on the line under it.
TEST(ProgramKeyTable, KeysWithoutEffectSaySoInTheKeyHelp)
{
    const ProgramKeys program = programKeys();
    const std::unique_ptr<TConverterCommandKeys>& keys = program.keys;
    ASSERT_NE(keys, nullptr);
    const QStringList lines = options::TCommandKeysTextHelp(*keys).Text().split(u'\n');
    const struct {
        const char* key;
        bool works;
    } cases[] = {
        {"optionfile", true}, {"-About", true}, {"lang", true},       {"log", true},      {"verbosity", true},
        {"logmode", true},    {"list", true},   {"-ClearList", true}, {"-Recurse", true}, {"msuccess", false},
        {"merror", false},    {"-kfl", false},  {"-fo", false},       {"-rename", false}, {"-ds", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // Stays -1 while the key is not found. The loop does not stop at a match, so the last
        // fitting line counts.
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A key is shown with a "-" in front, a switch with its "[:off]".
            const QString name = lines.at(i).trimmed().section(u' ', 0, 0).section(u'[', 0, 0);
            // A line that began with "-Recurse[:off]" is cut first at the blank and then at the
            // bracket, which leaves "-Recurse" and fits the key directly. A key without a hyphen
            // of its own, such as "log", fits through the second comparison as "-log".
            if (name == key || name == u'-' + key)
                at = i;
        }
        // Has to stop the case here: with -1 the note would be looked for in the first line of the
        // help.
        ASSERT_GE(at, 0) << "not in the key help";
        const bool noted = at + 1 < lines.size() && lines.at(at + 1).contains(u"No effect in this program");
        // Works in both directions: a key without effect must carry the note, and a key that works
        // must not.
        EXPECT_EQ(noted, !c.works) << lines.mid(at, 2).join(u'\n').toStdString();
    }
}

TEST(ProgramKeyTable, WithoutACmdElementThereAreNoKeys)
{
    foundation::TxmlParser parser;
    // The scheme parses but holds only a filter. The expected null is the same value that
    // RunCommandLine answers with status 5 when it is given as the key table.
    parser.LoadFromBytes("<filter><item ext=\"ost\"/></filter>");
    QString errText;
    QTextStream err(&errText);
    EXPECT_EQ(CheckCommandKeys(*parser.Root(), err), nullptr);
}

// Logs exactly one success, so a case that reaches the conversion ends in 0. Any other status in
// the table below comes from the command line itself.
class LoggingConversion : public IConversion {
public:
    explicit LoggingConversion(TCustomProperties& options) : m_options(options) {}
    void Execute() override { m_options.AddLog(TLogInfo::liSuccess, QStringLiteral("Inbox"), QStringLiteral("done")); }

private:
    TCustomProperties& m_options;
};

TEST(ProgramKeyTable, ExitStatusesOfCommandLines)
{
    engine::RegisterTarvelProperties();
    testing_support::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    for (const char* name : {"a.ost", "b.ost"}) {
        QFile file(root + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("!BDN");
    }
    // The sub-folders have to be made first, since QFile creates a file but not the folder it lies
    // in.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("in/sub")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("outdir")));
    // One candidate in "in", two names that must be passed over, and a second candidate one level
    // down that only counts when sub-folders are searched.
    for (const char* name : {"in/x.ost", "in/notes.txt", "in/~$lock.ost", "in/sub/y.ost"}) {
        QFile file(root + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // "bad.txt" starts with a line that is valid on its own, so the expected 4 shows that one bad
    // value is enough to refuse the run.
    for (const auto& [name, text] : {std::pair{"ok.txt", "-fo\n"}, std::pair{"bad.txt", "-fo\nverbosity=loud\n"}}) {
        QFile file(root + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    struct Case {
        const char* name;
        QStringList args;  // "D/" stands for the test folder
        int status;
        bool converted;
        const char* ost;  // the OST handed to the converter, in the test folder
    };
    // The folder "in" gives one source, "in/x.ost", and converts. With "-r" the file
    // "in/sub/y.ost" joins it, and the run ends in 4, just as it does when two OSTs are named
    // directly. The second case names the destination before the source and still expects "a.ost"
    // as the source.
    const QList<Case> cases{
        {"source and destination", {"D/a.ost", "D/out.pst"}, 0, true, "a.ost"},
        {"destination after a switch", {"-fo", "D/out.pst", "D/a.ost"}, 0, true, "a.ost"},
        {"option file", {"D/a.ost", "D/out.pst", "-optionfile", "D/ok.txt"}, 0, true, "a.ost"},
        {"option file with a bad value", {"D/a.ost", "D/out.pst", "optionfile", "D/bad.txt"}, 4, false, ""},
        // Of a folder only the OSTs count, lock files never.
        {"folder source", {"D/in", "D/outdir"}, 0, true, "in/x.ost"},
        {"folder source with its sub-folders", {"D/in", "D/outdir", "-r"}, 4, false, ""},
        {"key the scheme removed", {"D/a.ost", "-kfs"}, 4, false, ""},
        {"key the scheme removed, written in full", {"D/a.ost", "limit", "3"}, 4, false, ""},
        {"two OSTs", {"D/a.ost", "D/b.ost", "D/out.pst"}, 4, false, ""},
        {"log name without a folder", {"-log", "x.log", "D/a.ost"}, 4, false, ""},
        {"value the key cannot take", {"D/a.ost", "verbosity", "loud"}, 4, false, ""},
        {"no source", {"-fo"}, 3, false, ""},
        // Without a display there is no wizard: the usage, as for no parameters.
        {"wizard key without a display", {"D/a.ost", "wizard", "x"}, 1, false, ""},
        {"wizard asked for", {"folder", "D/"}, 0, false, ""},
        {"help is no key", {"-h"}, 4, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scheme and key table are made anew for each case, so no setting of one command line
        // reaches the next. The scheme is declared first and is therefore destroyed after the keys
        // that point into it.
        const std::unique_ptr<foundation::TxmlNode> scheme = embeddedScheme();
        QString errText;
        QTextStream err(&errText);
        std::unique_ptr<TConverterCommandKeys> keys = CheckCommandKeys(*scheme, err);
        ASSERT_NE(keys, nullptr);
        bool converted = false;
        QString ost;
        TConverterFactory factory = [&](TCustomProperties& o, TForceFileOperation) {
            converted = true;
            // The cast relies on the table's options being a TTarvelProperties, which the first
            // key table test checks with qobject_cast.
            ost = static_cast<engine::TTarvelProperties&>(o).OSTFileName();
            return std::make_unique<LoggingConversion>(o);
        };
        QStringList args = c.args;
        // Replaces the marker inside each entry: "D/a.ost" becomes the file in the test folder,
        // and a bare "D/" the folder itself with its slash.
        args.replaceInStrings(QStringLiteral("D/"), root + u'/');
        const TCommandLineResult result = RunCommandLine(QStringList{QStringLiteral("tarvel")} + args, keys.get(),
                                                         factory, err);
        EXPECT_EQ(result.exitCode, c.status) << errText.toStdString();
        EXPECT_EQ(converted, c.converted);
        // The source is compared only after a conversion, because the factory is what fills it in;
        // in the other cases it stays empty.
        if (c.converted) {
            EXPECT_EQ(ost, root + u'/' + QLatin1StringView(c.ost));
        }
    }
}

}  // namespace
