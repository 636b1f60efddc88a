/*
 * Checks how links, files and programs get started, using shell scripts that stand in for the real
 * openers and record their arguments. The fixture points PATH at a temporary folder and collects
 * the messages meant for the user. A test plants a script there, calls the function under test,
 * then compares the recorded text, the messages or the result code. Records are read by polling,
 * so a test does not depend on the opener having finished when the call returns.
 */
#include "foundation/process/process_helpers.h"

#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace foundation;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Waits at most 500 times 10 ms, about 5 seconds. If the file never appears, the stream fails to
// open and the result is empty, so the caller's comparison fails instead of hanging.
std::string readWhenThere(const fs::path& p)
{
    for (int i = 0; i < 500 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file for its redirection before printf fills it, so existence alone
    // does not mean that the text is there yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A PATH that holds only fake openers which record what they were given.
class LinkOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetOpenURLMessageHandler([this](const QString& text) { m_messages << text; });
    }
    void TearDown() override
    {
        // The handler set in SetUp captures this, so it must be replaced before the fixture is
        // destroyed.
        SetOpenURLMessageHandler([](const QString&) {});
    }

    void fakeProgram(const std::string& name)
    {
        const fs::path p = m_dir / name;
        // "$0" is the path the script was started by, so the record lands beside it as
        // name.called.
        std::ofstream(p) << "#!/bin/sh\nprintf '%s' \"$*\" > \"$0.called\"\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    std::string calledWith(const std::string& name) { return readWhenThere(m_dir / (name + ".called")); }
    bool called(const std::string& name) { return fs::exists(m_dir / (name + ".called")); }

    TempDir m_dir;
    // m_dir must be declared first because this initializer reads it. It also leads the PATH, so a
    // planted script wins over an installed program of the same name.
    ScopedEnv m_path{"PATH", m_dir.path().string() + ":/usr/bin:/bin"};
    ScopedEnv m_browser{"BROWSER", nullptr};
    QStringList m_messages;
};

TEST_F(LinkOpening, WebLinkGoesToTheDesktopOpener)
{
    fakeProgram("xdg-open");
    OpenURL("https://example.com/help?a=1&b=2");
    EXPECT_EQ(calledWith("xdg-open"), "https://example.com/help?a=1&b=2");
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(LinkOpening, BrowserWhenThereIsNoDesktopOpener)
{
    fakeProgram("sensible-browser");
    // The script still starts with this narrow PATH because its first line names /bin/sh by
    // absolute path.
    ScopedEnv path("PATH", m_dir.path().string());  // no xdg-open anywhere
    OpenURL("http://example.com/");
    EXPECT_EQ(calledWith("sensible-browser"), "http://example.com/");
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(LinkOpening, MessageWhenNothingCanOpenIt)
{
    ScopedEnv path("PATH", m_dir.path().string());
    OpenURL("http://example.com/");
    // The second argument replaces the whole default text, link included.
    OpenURL("http://example.com/", "See the web site.");
    EXPECT_EQ(m_messages,
              (QStringList{"Please, open link \rhttp://example.com/\rfor more details", "See the web site."}));
}

TEST_F(LinkOpening, OnlyHttpAndHttpsAreOpened)
{
    fakeProgram("xdg-open");
    // A scheme with nothing after it is refused, while one in capitals is accepted and passed on
    // unchanged.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "/usr/bin/xterm", "-e sh",
                             "http://", "HTTPS://EXAMPLE.COM/"}) {
        SCOPED_TRACE(link);
        m_messages.clear();
        OpenURL(link);
        const bool opened = std::string(link) == "HTTPS://EXAMPLE.COM/";
        EXPECT_EQ(m_messages.isEmpty(), opened);
    }
    EXPECT_EQ(calledWith("xdg-open"), "HTTPS://EXAMPLE.COM/");
}

TEST_F(LinkOpening, ShellOpenReportsThroughItsResult)
{
    fakeProgram("xdg-open");
    std::ofstream(m_dir / "report.txt") << "x";
    const std::string report = (m_dir / "report.txt").string();
    EXPECT_EQ(ShellOpen(QString::fromStdString(report)), kShellOpenOk);
    EXPECT_EQ(calledWith("xdg-open"), report);
    // Removes the old record, so that the next called() can only see a new start.
    fs::remove(m_dir / "xdg-open.called");
    EXPECT_EQ(ShellOpen(QString::fromStdString((m_dir / "missing.txt").string())), kShellFileNotFound);
    EXPECT_FALSE(called("xdg-open"));  // decided before anything was started
    EXPECT_EQ(ShellOpen("no-such-program", {"arg"}), kShellFileNotFound);

    // The file exists but no opener can be found, which must give a different result from a
    // missing file.
    ScopedEnv path("PATH", "/nonexistent");
    EXPECT_EQ(ShellOpen(QString::fromStdString((m_dir / "report.txt").string())), kShellNoAssociation);
}

TEST(RunProcessHelper, PassesParametersAsArguments)
{
    TempDir dir;
    const fs::path out = dir / "out.txt";
    // After "sh -c script" the next argument becomes $0, here the output path, and the rest become
    // "$@". printf repeats its format for each argument, so one bar per parameter shows that
    // neither the space nor the quotes split or changed them.
    EXPECT_EQ(RunProcess("sh",
                         {"-c", "printf '%s|' \"$@\" > \"$0\"", QString::fromStdString(out.string()), "a b", "\"c\""},
                         QString(), ShowCommand::Normal, true),
              0);
    EXPECT_EQ(readWhenThere(out), "a b|\"c\"|");
}

}  // namespace
