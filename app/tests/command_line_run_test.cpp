/*
 * Runs whole command lines through RunCommandLine and checks what comes back: the exit status,
 * whether the run counted as handled, the text reported and the options filled in. No real
 * conversion takes place: a factory hands the run a small conversion that only adds log entries,
 * and the status is then expected to follow from those entries. A text stream over a string stands
 * in for the error output, and callbacks that count their calls stand in for the windows. Files
 * are made in temporary folders, so a run meets real paths, links and log files.
 */
#include "app/cmdline/command_line_run.h"

#include "engine/options/tarvel_properties.h"
#include "options/cmdline/converter_command_keys.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTextStream>

#include <filesystem>
#include <memory>
#include <optional>

using options::TConverterCommandKeys;
using options::TCustomProperties;
using options::TLogInfo;

using namespace app;

namespace {

// A conversion that logs the counts it is given.
struct LogCounts {
    // Zero by default, so empty braces in a case table mean a conversion that logs nothing, which
    // the status table expects to end in 10.
    int successes = 0;
    int errors = 0;
    int warnings = 0;
};

// Execute() reads and writes no store; it adds entries to the log of the options it was made with,
// first the successes, then the errors, then the warnings. With {2, 1, 0} that is two successes
// and one error, and the run is expected to end in 8. The options are held by reference, so they
// must outlive the conversion.
class FakeConversion : public IConversion {
public:
    FakeConversion(TCustomProperties& options, LogCounts counts) : m_options(options), m_counts(counts) {}
    void Execute() override
    {
        for (int i = 0; i < m_counts.successes; ++i)
            m_options.AddLog(TLogInfo::liSuccess, QStringLiteral("Inbox"), QStringLiteral("converted"));
        for (int i = 0; i < m_counts.errors; ++i)
            m_options.AddLog(TLogInfo::liError, QStringLiteral("Inbox"), QStringLiteral("damaged item"));
        for (int i = 0; i < m_counts.warnings; ++i)
            m_options.AddLog(TLogInfo::liWarning, QStringLiteral("Inbox"), QStringLiteral("item skipped"));
    }

private:
    TCustomProperties& m_options;
    LogCounts m_counts;
};

// Holds one source file and one set of options for a test. googletest builds a new fixture for
// each TEST_F, so nothing passes between tests, but repeated calls of run() inside one test share
// m_options and m_err.
class CommandLineRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A hyphen in the name: the path must stay one source.
        m_ost = QString::fromStdString((m_dir / "my-mail.ost").string());
        // The source has to exist on disk, because the status table expects a path that is not
        // there to end in 4. If the file cannot be opened, the ASSERT fails SetUp and googletest
        // skips the test body.
        QFile file(m_ost);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("!BDN");
    }

    // Runs the command line (program path added) with a converter that logs counts.
    TCommandLineResult run(const QStringList& args, LogCounts counts = {1, 0, 0}, const TKeyHelpPresenter& keyHelp = {})
    {
        // The factory notes the force mode and the destination at the moment the run asks for a
        // converter. A test can therefore tell whether a conversion was reached at all: m_force
        // stays empty when the run ended earlier. The lambda captures the fixture by pointer and
        // the counts by value.
        TConverterFactory factory = [this, counts](TCustomProperties& options, TForceFileOperation force) {
            m_force = force;
            m_destination = options.Destination();
            return std::make_unique<FakeConversion>(options, counts);
        };
        // The key table works on m_options, so what the command line sets can be read from the
        // fixture after the run. A second call meets the options as the first one left them; a
        // test that needs untouched options makes its own.
        TConverterCommandKeys keys(&m_options);
        QTextStream err(&m_err);
        return RunCommandLine(QStringList{QStringLiteral("/usr/bin/tarvel")} + args, &keys, factory, err,
                              TCommandLineWindows{keyHelp, {}, {}});
    }

    testing_support::TempDir m_dir;
    QString m_ost;
    engine::TTarvelProperties m_options;
    QString m_err;
    // Empty until a factory is called. Being optional, it keeps "no converter was asked for" apart
    // from "a converter was asked for without a force key".
    std::optional<TForceFileOperation> m_force;
    QString m_destination;
};

TEST_F(CommandLineRunTest, ExitStatusFollowsTheCommandLineAndTheLog)
{
    // Here handled and converted are separate facts. A wrong key is handled but converts nothing,
    // while a line that asks for the wizard ends in 0 with handled false, so a status of 0 alone
    // does not mean that a conversion ran.
    struct Case {
        const char* name;
        QStringList args;  // "OST" stands for the existing source
        LogCounts counts;
        int status;
        bool handled;
        bool converted;
    };
    // The last six cases fix the order in which the log decides. No success gives 10, with or
    // without errors: {0, 0, 0} and {0, 2, 0} end alike. With a success, an error gives 8 even
    // when a warning is there too, as in {1, 1, 1}; a warning alone gives 9, as in {2, 0, 1}; and
    // successes alone give 0.
    const QList<Case> cases{
        {"no parameters", {}, {}, 1, false, false},
        {"wizard asked for", {"folder", "/tmp"}, {}, 0, false, false},
        {"registration, then the wizard", {"-init"}, {}, 0, false, false},
        {"registration with another prefix", {"/INIT"}, {}, 0, false, false},
        {"init is no key beside others", {"-init", "OST"}, {}, 4, true, false},
        {"no key entries", {""}, {}, 2, true, false},
        {"no source", {"-fo"}, {}, 3, true, false},
        {"unknown key", {"-h"}, {}, 4, true, false},
        {"missing source", {"/nowhere/mail.ost"}, {}, 4, true, false},
        {"third positional", {"OST", "out.pst", "more"}, {}, 4, true, false},
        {"successes only", {"OST"}, {3, 0, 0}, 0, true, true},
        {"successes and an error", {"OST"}, {2, 1, 0}, 8, true, true},
        {"successes and a warning", {"OST"}, {2, 0, 1}, 9, true, true},
        {"successes, error and warning", {"OST"}, {1, 1, 1}, 8, true, true},
        {"no success", {"OST"}, {0, 0, 0}, 10, true, true},
        {"errors without success", {"OST"}, {0, 2, 0}, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, a force mode noted by an earlier case would make a run that stopped
        // at its keys look as if it had converted.
        m_force.reset();
        QStringList args = c.args;
        // The match is case-sensitive and works inside an entry, so "OST" becomes the full source
        // path while "out.pst" and "/nowhere/mail.ost" stay as they are.
        args.replaceInStrings(QStringLiteral("OST"), m_ost);
        engine::TTarvelProperties fresh;
        // Every case starts with fresh options and counters.
        TConverterFactory factory = [this, &c](TCustomProperties& options, TForceFileOperation force) {
            m_force = force;
            return std::make_unique<FakeConversion>(options, c.counts);
        };
        TConverterCommandKeys keys(&fresh);
        QString errText;
        QTextStream err(&errText);
        // No windows are passed, so this table describes a run without a display. The leading
        // program path takes the place of the usual first argument; in the first case it is the
        // only entry.
        const TCommandLineResult result = RunCommandLine(QStringList{QStringLiteral("/usr/bin/tarvel")} + args, &keys,
                                                         factory, err);
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_EQ(result.handled, c.handled);
        EXPECT_EQ(m_force.has_value(), c.converted);
    }
}

TEST_F(CommandLineRunTest, FailuresAreReportedWithTheirText)
{
    // The message names the key without its hyphen. The same text is expected in the result and on
    // the error stream, so a caller can use either.
    EXPECT_EQ(run({QStringLiteral("-h")}).errorText, QStringLiteral("Unknown param h"));
    EXPECT_TRUE(m_err.contains(QStringLiteral("Unknown param h")));

    // A stream over a string appends to it, so text of the first run would still be there and
    // could satisfy the checks meant for the second.
    m_err.clear();
    EXPECT_EQ(run({QStringLiteral("-fo")}).exitCode, 3);
    EXPECT_TRUE(m_err.contains(QStringLiteral("No source or destination")));
    // The command line is repeated without the program path: only "-fo" follows the label.
    EXPECT_TRUE(m_err.contains(QStringLiteral("Command line: -fo")));
    // The key help follows the error.
    EXPECT_TRUE(m_err.contains(QStringLiteral("-rename"))) << m_err.toStdString();
    EXPECT_TRUE(m_err.contains(QStringLiteral("Force rename existed files"))) << m_err.toStdString();
    EXPECT_TRUE(m_err.contains(QStringLiteral("an existing PST is added to, not renamed"))) << m_err.toStdString();
}

TEST_F(CommandLineRunTest, MissingCommandKeysOrConverterAreStatusFiveAndFour)
{
    QString errText;
    QTextStream err(&errText);
    TConverterFactory none;
    // Both the key table and the factory are missing in this call, and the expected status is 5,
    // so the missing table takes precedence. The second call supplies a table, and only then does
    // the empty factory show, as status 4.
    EXPECT_EQ(RunCommandLine({QStringLiteral("tarvel"), m_ost}, nullptr, none, err).exitCode, 5);
    EXPECT_TRUE(errText.contains(QStringLiteral("CommandKeys not Found!")));

    TConverterCommandKeys keys(&m_options);
    const TCommandLineResult result = RunCommandLine({QStringLiteral("tarvel"), m_ost}, &keys, none, err);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("No converter")));
}

TEST_F(CommandLineRunTest, SourcesReachTheOptionsAndForceKeysTheConverter)
{
    // The blank in the name checks that a path arrives as one argument and is not split again on
    // its way into the options.
    const QString destination = QString::fromStdString((m_dir / "out put.pst").string());
    EXPECT_EQ(run({m_ost, destination, QStringLiteral("-fo")}).exitCode, 0);
    EXPECT_EQ(m_options.OSTFileName(), m_ost);
    EXPECT_EQ(m_destination, destination);
    ASSERT_TRUE(m_force.has_value());
    EXPECT_EQ(*m_force, TForceFileOperation::ffoOverwrite);

    // New options are needed here, since m_options already holds the destination of the first run.
    // With them, the check at the end can only pass if the run made a destination by itself, as
    // none was given beside the source and "-rename".
    engine::TTarvelProperties other;
    TConverterCommandKeys keys(&other);
    QTextStream err(&m_err);
    // Starts as ffoNone, so ffoRename can only come from the factory having been called with it.
    // The lambda writes through a reference to this local, which outlives the run.
    TForceFileOperation seen = TForceFileOperation::ffoNone;
    TConverterFactory factory = [&seen](TCustomProperties& options, TForceFileOperation force) {
        seen = force;
        return std::make_unique<FakeConversion>(options, LogCounts{1, 0, 0});
    };
    EXPECT_EQ(
        RunCommandLine({QStringLiteral("tarvel"), m_ost, QStringLiteral("-rename")}, &keys, factory, err).exitCode, 0);
    EXPECT_EQ(seen, TForceFileOperation::ffoRename);
    // Without a destination one is made from the source.
    EXPECT_FALSE(other.Destination().isEmpty());
}

TEST_F(CommandLineRunTest, WithALogFileTheKeyErrorGoesToTheLog)
{
    engine::TTarvelProperties options;  // made with the file log
    TConverterCommandKeys keys(&options);
    QTextStream err(&m_err);
    const QString log = QString::fromStdString((m_dir / "run.txt").string());
    // The log key stands before the faulty entry, so the log is already known when the error turns
    // up. The source comes last and does not exist, and the run ends in 4. An empty factory is
    // enough, because no conversion is reached.
    const TCommandLineResult result = RunCommandLine({QStringLiteral("tarvel"), QStringLiteral("log"), log,
                                                      QStringLiteral("out.pst"), QStringLiteral("/nowhere/mail.ost")},
                                                     &keys, TConverterFactory{}, err);
    EXPECT_EQ(result.exitCode, 4);
    // The file is read while the options are still alive, so the report has to be on disk by the
    // time RunCommandLine returns, not just when the options are destroyed.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Unknown param "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/nowhere/mail.ost"))) << text.toStdString();
    // Nothing went to the error stream: the log holds the report.
    EXPECT_FALSE(m_err.contains(QStringLiteral("Unknown param")));
}

}  // namespace

namespace {

TEST(CommandLineRunLog, ALogFileThatCannotBeMadeEndsTheRunWithItsReason)
{
    testing_support::TempDir dir;
    // A plain file where the log's folder would have to be.
    const QString blocker = QString::fromStdString((dir / "blocker").string());
    // A folder cannot be made below a plain file, so "blocker/logs" fails whatever rights the user
    // has. Changing file permissions instead would not stop a run as root.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    engine::TTarvelProperties options;
    TConverterCommandKeys keys(&options);
    QString errText;
    QTextStream err(&errText);
    // The source "mail.ost" is never created, yet the report expected is the one about the log's
    // folder. The reason has to appear both in the result and on the error stream, as there is no
    // log file to take it.
    const TCommandLineResult result = RunCommandLine({QStringLiteral("tarvel"), QStringLiteral("log"),
                                                      blocker + QStringLiteral("/logs/run.txt"),
                                                      QStringLiteral("mail.ost")},
                                                     &keys, TConverterFactory{}, err);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("Cannot create folder"))) << result.errorText.toStdString();
    EXPECT_TRUE(errText.contains(QStringLiteral("Cannot create folder"))) << errText.toStdString();
}

}  // namespace

namespace {

// With a display the key help goes to the window, only for the statuses
// that show it.
TEST_F(CommandLineRunTest, KeyHelpWindowTakesTheErrorPageWhenGiven)
{
    // Counting the calls catches a page shown twice as well as one not shown. The object is made
    // anew for each case, so the count starts at zero.
    struct Shown {
        int calls = 0;
        QString page;
    };
    // Statuses 2 and 3 bring up the key help window. The unknown key with status 4 does not,
    // though it is an error too, and neither does a conversion that succeeds.
    const struct {
        const char* name;
        QStringList args;
        int status;
        bool window;
    } cases[] = {
        {"conversion", {"OST"}, 0, false},
        {"no source", {"-fo"}, 3, true},
        {"no key entries", {""}, 2, true},
        {"unknown key", {"-h"}, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        const TKeyHelpPresenter keyHelp = [&shown](TConverterCommandKeys&, const QString& page) {
            ++shown.calls;
            shown.page = page;
        };
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("OST"), m_ost);
        // m_err belongs to the fixture and grows with each run. Clearing it ties the check for
        // "Command line:" below to this case alone.
        m_err.clear();
        EXPECT_EQ(run(args, {1, 0, 0}, keyHelp).exitCode, c.status);
        EXPECT_EQ(shown.calls, c.window ? 1 : 0);
        if (c.window) {
            // The page handed to the window has to carry the message of the status itself, not
            // just the list of keys.
            EXPECT_TRUE(shown.page.contains(StatusMessage(c.status)));
            EXPECT_FALSE(m_err.contains(QStringLiteral("Command line:")));  // not printed as well
        }
    }
}

}  // namespace

namespace {

// The log never replaces a file of the run: whichever name reaches it (a
// link, another spelling, a destination made from the source or not made
// yet), the run ends 4 before a line is written, and says why.
TEST(CommandLineRunLog, ALogThatIsAFileOfTheRunIsRefusedBeforeAnythingIsWritten)
{
    namespace fs = std::filesystem;
    using testing_support::qpath;
    testing_support::TempDir dir;
    const std::string ostBytes = "!BDN source store";
    const std::string pstBytes = "!BDN an Outlook store";
    const std::string optionBytes = "verbosity=detail\n";
    // The log name is kept apart from the arguments because it is the part that varies: each case
    // reaches a file of the run by another route.
    struct Case {
        const char* name;
        QStringList args;  // SRC, OUT (existing), NEW (not made yet), OPT (an option file), DIR
        const char* log;   // the name given to "log", below the folder
    };
    // Comparing the names as text would miss several of these. "link-to-source.ost" and
    // "linked-in/mail.ost" lead to the source through links, and "out/../out/new.pst" spells a
    // file that does not exist yet, so there is nothing on disk to compare. With the folder "out"
    // as destination, the refused name is "out/mail.pst", made from the source's "mail.ost".
    const Case cases[] = {
        {"the source", {"SRC", "NEW"}, "in/mail.ost"},
        {"the source through a link", {"SRC", "NEW"}, "link-to-source.ost"},
        {"the source through a linked folder", {"SRC", "NEW"}, "linked-in/mail.ost"},
        {"an existing destination", {"SRC", "OUT"}, "out/old.pst"},
        {"a destination not made yet", {"SRC", "NEW"}, "out/../out/new.pst"},
        {"the destination made in a folder", {"SRC", "DIR"}, "out/mail.pst"},
        {"the option file", {"SRC", "NEW", "optionfile", "OPT"}, "in/options.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty tree. Without this, create_symlink would throw in the
        // second case, because the links would already exist. It also removes the temporary folder
        // itself, so the writes that follow depend on writeFileBytes making missing folders.
        // remove_all deletes a link and does not follow it.
        fs::remove_all(dir.path());
        testing_support::writeFileBytes(dir / "in/mail.ost", ostBytes);
        testing_support::writeFileBytes(dir / "out/old.pst", pstBytes);
        testing_support::writeFileBytes(dir / "in/options.txt", optionBytes);
        fs::create_symlink(dir / "in/mail.ost", dir / "link-to-source.ost");
        fs::create_symlink(dir / "in", dir / "linked-in");
        QStringList args = c.args;
        // The five replacements match upper case only, so OPT becomes a path while the key
        // "optionfile" beside it stays as it is.
        args.replaceInStrings(QStringLiteral("SRC"), qpath(dir / "in/mail.ost"));
        args.replaceInStrings(QStringLiteral("OUT"), qpath(dir / "out/old.pst"));
        args.replaceInStrings(QStringLiteral("NEW"), qpath(dir / "out/new.pst"));
        args.replaceInStrings(QStringLiteral("OPT"), qpath(dir / "in/options.txt"));
        args.replaceInStrings(QStringLiteral("DIR"), qpath(dir / "out"));
        // Joined as text, so that the ".." in a name reaches the run just as the case spells it.
        const QString log = qpath(dir.path()) + u'/' + QString::fromLatin1(c.log);
        args << QStringLiteral("log") << log << QStringLiteral("verbosity") << QStringLiteral("detail");

        engine::TTarvelProperties options;
        TConverterCommandKeys keys(&options);
        QString errText;
        QTextStream err(&errText);
        bool converted = false;
        // If the run went on by mistake, this conversion would log one entry of each kind at the
        // verbosity "detail", so an overwritten file would show in the byte comparisons as well as
        // in the flag.
        TConverterFactory factory = [&converted](TCustomProperties& o, TForceFileOperation) {
            converted = true;
            return std::make_unique<FakeConversion>(o, LogCounts{1, 1, 1});
        };
        const TCommandLineResult result = RunCommandLine(QStringList{QStringLiteral("/usr/bin/tarvel")} + args, &keys,
                                                         factory, err);
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_FALSE(converted);
        EXPECT_TRUE(errText.contains(QStringLiteral("writing the log would replace it"))) << errText.toStdString();
        // The contents are compared and not just the existence, since a log opened for writing
        // would leave the file in place but emptied. The three names that must not exist show that
        // nothing new was created either.
        EXPECT_EQ(testing_support::readFileBytes(dir / "in/mail.ost"), ostBytes);
        EXPECT_EQ(testing_support::readFileBytes(dir / "out/old.pst"), pstBytes);
        EXPECT_EQ(testing_support::readFileBytes(dir / "in/options.txt"), optionBytes);
        EXPECT_FALSE(fs::exists(dir / "out/new.pst"));
        EXPECT_FALSE(fs::exists(dir / "in/mail.pst"));
        EXPECT_FALSE(fs::exists(dir / "out/mail.pst"));
    }

    // A log of its own beside them is written as before.
    engine::TTarvelProperties options;
    TConverterCommandKeys keys(&options);
    QString errText;
    QTextStream err(&errText);
    TConverterFactory factory = [](TCustomProperties& o, TForceFileOperation) {
        return std::make_unique<FakeConversion>(o, LogCounts{1, 0, 0});
    };
    // The tree is as the last case left it, so the source and the folder "out" are still there.
    // This run shows that the refusal depends on the file and not on the folder: a log next to the
    // destinations is accepted and receives the "Inbox" entry.
    const QString log = qpath(dir / "out/run.log");
    EXPECT_EQ(RunCommandLine({QStringLiteral("tarvel"), qpath(dir / "in/mail.ost"), QStringLiteral("log"), log,
                              QStringLiteral("verbosity"), QStringLiteral("detail")},
                             &keys, factory, err)
                  .exitCode,
              0)
        << errText.toStdString();
    EXPECT_NE(testing_support::readFileBytes(dir / "out/run.log").find("Inbox"), std::string::npos);
}

// What the run showed in its windows.
struct ShownWindows {
    struct Message {
        QString text;
        engine::TMsgDlgType type;
        bool html;
    };
    QList<Message> messages;
    int keyHelps = 0;
    int wizards = 0;
    QString wizardOST;
    // Decides what the wizard callback returns. True stands for a wizard that ran to its end, and
    // the callback then logs one success so that the status can be 0; false stands for one that
    // was left, expected to give 3.
    bool finishWizard = false;

    // The callbacks keep a pointer to this object, so it must stay where it is and outlive the run
    // that uses them; a copy would not receive the counts. Each callback only records its call and
    // opens nothing.
    TCommandLineWindows windows(bool withWizard = true)
    {
        TCommandLineWindows w;
        w.keyHelp = [this](TConverterCommandKeys&, const QString&) { ++keyHelps; };
        w.message = [this](const QString& text, engine::TMsgDlgType type, bool html) {
            messages.push_back({text, type, html});
        };
        // When this is false, the wizard callback stays empty although the other two are set. That
        // alone is expected to turn the wizard key into the usage, with status 1 and handled
        // false.
        if (withWizard) {
            w.wizard = [this](TCustomProperties& options) {
                ++wizards;
                // wizardOST stays empty if the options are of another class, and the comparison
                // with the source then fails instead of reading a wrong type.
                if (auto* tarvel = qobject_cast<engine::TTarvelProperties*>(&options))
                    wizardOST = tarvel->OSTFileName();
                if (finishWizard)
                    options.AddLog(TLogInfo::liSuccess, QStringLiteral("Inbox"), QStringLiteral("converted"));
                return finishWizard;
            };
        }
        return w;
    }
};

// With a display a key error and the missing key table are message boxes,
// the error stream stays empty; the wizard key opens the wizard.
TEST_F(CommandLineRunTest, WithADisplayTheRunShowsItsMessageBoxesAndTheWizard)
{
    // A working factory is given to the first two runs, so neither failure can be put down to a
    // missing converter.
    TConverterFactory factory = [](TCustomProperties& options, TForceFileOperation) {
        return std::make_unique<FakeConversion>(options, LogCounts{1, 0, 0});
    };
    {
        SCOPED_TRACE("a key error");
        ShownWindows shown;
        engine::TTarvelProperties options;
        TConverterCommandKeys keys(&options);
        QString errText;
        QTextStream err(&errText);
        const TCommandLineResult result = RunCommandLine({"/usr/bin/tarvel", "-h"}, &keys, factory, err,
                                                         shown.windows());
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_TRUE(result.handled);
        // An ASSERT, because the next lines index into the list and must not run when it is empty.
        ASSERT_EQ(shown.messages.size(), 1);
        EXPECT_EQ(shown.messages[0].text, "Unknown param h");
        EXPECT_EQ(shown.messages[0].type, engine::TMsgDlgType::mtError);
        EXPECT_FALSE(shown.messages[0].html);
        EXPECT_EQ(shown.keyHelps, 0);
        EXPECT_EQ(errText, "");
    }
    {
        SCOPED_TRACE("no key table");
        ShownWindows shown;
        QString errText;
        QTextStream err(&errText);
        const TCommandLineResult result = RunCommandLine({"tarvel", m_ost}, nullptr, factory, err, shown.windows());
        EXPECT_EQ(result.exitCode, 5);
        EXPECT_TRUE(result.handled);
        // Two boxes in a fixed order: first the plain text about the missing table, then the
        // status message, which is the one marked as HTML because it holds a link.
        ASSERT_EQ(shown.messages.size(), 2);
        EXPECT_EQ(shown.messages[0].text, "CommandKeys not Found!");
        EXPECT_EQ(shown.messages[0].type, engine::TMsgDlgType::mtCustom);
        EXPECT_EQ(shown.messages[1].type, engine::TMsgDlgType::mtError);
        EXPECT_TRUE(shown.messages[1].html);
        EXPECT_EQ(shown.messages[1].text, StatusMessage(5));
        EXPECT_EQ(errText, "");
    }
    struct WizardCase {
        const char* name;
        bool display;
        bool finish;
        int status;
        bool handled;
    };
    for (const WizardCase& c :
         {WizardCase{"wizard left", true, false, 3, true}, WizardCase{"wizard finished", true, true, 0, true},
          WizardCase{"no display: the usage", false, false, 1, false}}) {
        SCOPED_TRACE(c.name);
        ShownWindows shown;
        shown.finishWizard = c.finish;
        engine::TTarvelProperties options;
        TConverterCommandKeys keys(&options);
        QString errText;
        QTextStream err(&errText);
        bool converted = false;
        TConverterFactory counting = [&converted](TCustomProperties& o, TForceFileOperation) {
            converted = true;
            return std::make_unique<FakeConversion>(o, LogCounts{1, 0, 0});
        };
        // The source stands before the wizard key, so it is already in the options when the wizard
        // opens; the callback reads it from there.
        const TCommandLineResult result = RunCommandLine({"tarvel", m_ost, "wizard", "x"}, &keys, counting, err,
                                                         shown.windows(c.display));
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_EQ(result.handled, c.handled);
        EXPECT_EQ(shown.wizards, c.display ? 1 : 0);
        if (c.display) {
            EXPECT_EQ(shown.wizardOST, m_ost) << "the wizard opens on the command line's source";
        }
        EXPECT_FALSE(converted) << "the conversion is the wizard's";
        EXPECT_FALSE(errText.contains("not part of this program")) << errText.toStdString();
        EXPECT_EQ(shown.keyHelps, 0);
    }
}

// Without a display the status-5 report is text: the address without the
// link's marks.
TEST(CommandLineStatus, TheInternalErrorCarriesTheSupportAddress)
{
    const QString html = StatusMessage(5);
    EXPECT_TRUE(html.startsWith("Internal error. Please report to developers - <a href=\"mailto:"))
        << html.toStdString();
    // The first section takes what follows "mailto:", the second cuts that at the next double
    // quote, which leaves the address from the link's target. The checks below need no fixed
    // address this way, and they also require the visible link text to be the same as the target.
    const QString address = html.section("mailto:", 1).section('"', 0, 0);
    EXPECT_TRUE(address.contains('@'));
    EXPECT_TRUE(html.endsWith(">" + address + "</a>")) << html.toStdString();
    EXPECT_EQ(StatusText(5), "Internal error. Please report to developers - " + address);

    QString errText;
    QTextStream err(&errText);
    // The missing key table makes this run end in 5 before its source matters, so "mail.ost" need
    // not exist.
    EXPECT_EQ(RunCommandLine({"tarvel", "mail.ost"}, nullptr, TConverterFactory{}, err).exitCode, 5);
    EXPECT_TRUE(errText.contains("CommandKeys not Found!"));
    EXPECT_TRUE(errText.contains(StatusText(5))) << errText.toStdString();
    EXPECT_FALSE(errText.contains("<a")) << errText.toStdString();
}

}  // namespace
