// The program as started from a shell with a fresh home folder: without a
// display it never opens a window, and a killed program writes no settings.

#include "testing/core_application.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

namespace {

using testing_support::ensureApplication;

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcessEnvironment freshHome(const testing_support::TempDir& home, bool display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (display)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

ProgramRun run(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(testing_support::builtProgram("tarvel").string()), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

TEST(ProgramStart, WithoutADisplayTheProgramAnswersInText)
{
    ensureApplication();
    testing_support::TempDir home;
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;  // on standard output
        const char* err;  // on standard error
    };
    const QString ost = QString::fromStdString((home / "mail.ost").string());
    testing_support::writeFileBytes(home / "mail.ost", "!BDN");
    const Case cases[] = {
        {{}, 1, "", "Usage: tarvel"},
        {{"-init"}, 0, "", "Usage: tarvel"},
        {{"-about"}, 3, "Pellory Tarvel", "No source or destination"},
        // No wizard without a display: as for no parameters.
        {{ost, "wizard", "x"}, 1, "", "Usage: tarvel"},
        {{"-h"}, 4, "", "Unknown param h"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.args, freshHome(home, false));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
}

TEST(ProgramStart, AProgramEndedByASignalWritesNoSettings)
{
    ensureApplication();
    testing_support::TempDir home;
    QProcess process;
    process.setProcessEnvironment(freshHome(home, true));
    process.start(QString::fromStdString(testing_support::builtProgram("tarvel").string()), QStringList());
    ASSERT_TRUE(process.waitForStarted(10000));
    // The window is up once the settings folder exists.
    const QString folder = QString::fromStdString((home / "config" / "Fennick" / "TarvelConverter").string());
    for (int i = 0; i < 300 && !QFile::exists(folder); ++i)
        process.waitForFinished(100);
    process.waitForFinished(1500);
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_FALSE(QFile::exists(folder + "/desktop.xml"));
}

namespace {

// An X server of the test's own, started directly rather than through
// xvfb-run: ending that script leaves its server and the program it ran
// behind. The server picks a free display itself (-displayfd: no race with
// the tests beside this one) and is ended with the object.
class OwnDisplay {
public:
    OwnDisplay()
    {
        m_server.start(QStandardPaths::findExecutable("Xvfb"),
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        // The number comes, on a line, once the server takes connections.
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(20000))
            number += m_server.readAllStandardOutput();
        if (number.endsWith('\n'))
            m_name = ":" + QString::fromLatin1(number.trimmed());
    }
    ~OwnDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(10000);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    // Empty when the server did not come up.
    const QString& name() const { return m_name; }
    QString errors() { return QString::fromUtf8(m_server.readAllStandardError()); }

private:
    QProcess m_server;
    QString m_name;
};

// Starts the program on a display a person could see (on the offscreen
// platform the program opens no window but the wizard); true when it is
// still running (its window up) a moment after its window came: for the
// wizard, once the settings folder exists.
bool staysOpen(QProcess& process, const QString& display, const testing_support::TempDir& home, const QStringList& args,
               bool wizard)
{
    QProcessEnvironment env = freshHome(home, true);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(testing_support::builtProgram("tarvel").string()), args);
    if (!process.waitForStarted(10000))
        return false;
    const QString folder = QString::fromStdString((home / "config" / "Fennick" / "TarvelConverter").string());
    for (int i = 0; wizard && i < 300 && !QFile::exists(folder) && process.state() == QProcess::Running; ++i)
        process.waitForFinished(100);
    process.waitForFinished(wizard ? 1500 : 5000);
    return process.state() == QProcess::Running;
}

}  // namespace

// With a display the "wizard" key opens the wizard, and a key error is a
// message box: both wait for the person, nothing is printed. The test ends
// the program and the server it drew on (a failing case too: the objects
// end them when they go).
TEST(ProgramStart, WithADisplayTheWizardKeyAndAKeyErrorOpenWindows)
{
    ensureApplication();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "no Xvfb for a display of the test's own";
    testing_support::TempDir home;
    testing_support::writeFileBytes(home / "mail.ost", "!BDN");
    const QString ost = QString::fromStdString((home / "mail.ost").string());
    for (const QStringList& args : {QStringList{ost, "wizard", "x"}, QStringList{"-h"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        OwnDisplay display;
        ASSERT_FALSE(display.name().isEmpty()) << "Xvfb: " << display.errors().toStdString();
        QProcess process;
        const bool open = staysOpen(process, display.name(), home, args, args.contains("wizard"));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(open) << "ended with " << process.exitCode() << ": " << err.toStdString();
        EXPECT_FALSE(err.contains("not part of this program")) << err.toStdString();
        EXPECT_FALSE(err.contains("Unknown param")) << err.toStdString();
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(10000));
    }
}

// With a display the windows come from the module beside the program; a
// program without it says what cannot be loaded and ends, rather than fail
// at its first window.
TEST(ProgramStart, WithADisplayAMissingWindowsModuleIsAClearError)
{
    ensureApplication();
    testing_support::TempDir home;
    const std::filesystem::path alone = home / "tarvel";
    std::filesystem::copy_file(testing_support::builtProgram("tarvel"), alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
    QProcess process;
    process.setProcessEnvironment(freshHome(home, true));
    process.start(QString::fromStdString(alone.string()), QStringList());
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 4) << err.toStdString();
    EXPECT_TRUE(err.contains("The windows of the program cannot be loaded")) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromStdString((home / "tarvel_windows.so").string()))) << err.toStdString();
}
