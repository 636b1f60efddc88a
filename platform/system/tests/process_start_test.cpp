/*
 * Starts real shell programs through runProcess and judges the result by exit status, by the error
 * thrown, or by files the programs leave in a temporary folder. Scripts write to files of their
 * own because a hidden start takes their output streams away. With true as the last argument the
 * program has ended when the call returns, so its file can be read at once; with false the test
 * has to poll for it.
 */
#include "platform/system/process_start.h"

#include "testing/file_helpers.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sys;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using testing_support::qpath;

// A file that cannot be opened gives an empty text, not an error, so a script that never ran shows
// up as a mismatch in the caller's comparison.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeScript(const fs::path& p, const std::string& body)
{
    // The unnamed stream closes the file at the end of this statement. Starting a script that is
    // still open for writing can fail with ETXTBSY.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
}

// Looks up to 500 times, 10 ms apart, so it gives up after about 5 seconds. The last check
// decides, so a file that appears during the final sleep still counts.
bool waitForFile(const fs::path& p)
{
    for (int i = 0; i < 500 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p);
}

TEST(RunProcess, ArgumentsArriveExactlyAsGiven)
{
    TempDir dir;
    const QStringList tricky = {
        "two words", "\"quoted\"", "it's", "$HOME", "`id`", "a\\b", "", "; rm -rf x", "*", "tab\there", "ünï",
    };
    // The closing "sh" becomes $0, so the tricky arguments begin at $1 and "$@" yields exactly
    // those. The brackets make an empty argument visible as "[]", and the output path travels in
    // OUT to stay out of the argument list.
    QStringList arguments = {"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OUT\"", "sh"};
    arguments += tricky;
    ScopedEnv out("OUT", (dir / "args.txt").string());
    ASSERT_EQ(runProcess("/bin/sh", arguments, QString(), ShowCommand::Normal, true), 0);
    std::string expected;
    for (const QString& a : tricky)
        expected.append("[").append(a.toStdString()).append("]\n");
    EXPECT_EQ(readFile(dir / "args.txt"), expected);
}

TEST(RunProcess, StartsTheProgramWhosePathHasBlanks)
{
    TempDir dir;
    fs::create_directories(dir / "my tools");
    writeScript(dir / "my tools/run me", "echo right > \"$(dirname \"$0\")/../ran.txt\"");
    // The two decoys are what would start if the path were cut at its first blank ("my") or its
    // second ("my tools/run"). All three scripts write the same ran.txt, so a wrong choice leaves
    // "wrong" there.
    writeScript(dir / "my", "echo wrong > \"$(dirname \"$0\")/ran.txt\"");
    writeScript(dir / "my tools/run", "echo wrong > \"$(dirname \"$0\")/../ran.txt\"");
    EXPECT_EQ(runProcess(qpath(dir / "my tools/run me"), {}, QString(), ShowCommand::Normal, true), 0);
    EXPECT_EQ(readFile(dir / "ran.txt"), "right\n");
}

TEST(RunProcess, WaitReturnsTheExitStatus)
{
    EXPECT_EQ(runProcess("sh", {"-c", "exit 7"}, QString(), ShowCommand::Normal, true), 7);
    // $$ is the shell's own process number, so the shell dies by signal 9 and has no exit status
    // to hand back.
    EXPECT_EQ(runProcess("sh", {"-c", "kill -9 $$"}, QString(), ShowCommand::Normal, true), kExitCodeUnknown);
}

TEST(RunProcess, RunsInTheWorkingFolder)
{
    TempDir dir;
    ASSERT_EQ(runProcess("sh", {"-c", "pwd > where.txt"}, qpath(dir.path()), ShowCommand::Normal, true), 0);
    // The shell may report the folder with symbolic links resolved, so the expected path is made
    // canonical too.
    EXPECT_EQ(readFile(dir / "where.txt"), fs::canonical(dir.path()).string() + "\n");
}

TEST(RunProcess, HiddenIsPassedInTheEnvironment)
{
    TempDir dir;
    ScopedEnv inherited("TARVEL_START_HIDDEN", "1");  // as in a program that was itself started hidden
    // ${NAME-unset} without a colon prints "unset" only if the variable is absent; one set to an
    // empty text would print nothing and fail the check. $0 is the argument after the script,
    // which gives each run its own output file.
    const QString script = "printf '%s' \"${TARVEL_START_HIDDEN-unset}\" > \"$0.out\"";
    const fs::path base = dir / "env";
    runProcess("sh", {"-c", script, qpath(base) + "_hidden"}, QString(), ShowCommand::Hidden, true);
    runProcess("sh", {"-c", script, qpath(base) + "_normal"}, QString(), ShowCommand::Normal, true);
    EXPECT_EQ(readFile(dir / "env_hidden.out"), "1");
    EXPECT_EQ(readFile(dir / "env_normal.out"), "unset");
}

// A program started hidden keeps no descriptor of ours open: a pipe we hold
// (as `tarvel ... | tee` does) reaches its end when we close it.
TEST(RunProcess, HiddenGetsNullStreamsAndNoOtherDescriptor)
{
    TempDir dir;
    int held[2];
    ASSERT_EQ(pipe(held), 0);  // inheritable, as an output pipe is
    // The shell's own descriptors ($$), read before its output goes to the file.
    const std::string script =
        "s=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); printf '%s\\n' \"$s\" > \"$0\"; "
        "[ -e /proc/$$/fd/" +
        std::to_string(held[1]) + " ] && echo leaked >> \"$0\"";
    // The normal run is the control: it must inherit held[1], which proves that the script can
    // detect an open descriptor at all.
    for (ShowCommand show : {ShowCommand::Hidden, ShowCommand::Normal}) {
        const fs::path out = dir / (show == ShowCommand::Hidden ? "hidden" : "normal");
        // The exit status is not checked: when the descriptor is absent, the closing && list makes
        // the script end with a nonzero status although all went well.
        runProcess("sh", {"-c", QString::fromStdString(script), qpath(out)}, QString(), show, true);
        const std::string seen = readFile(out);
        SCOPED_TRACE(seen);
        if (show == ShowCommand::Hidden) {
            EXPECT_EQ(seen, "/dev/null\n/dev/null\n/dev/null\n");
        }
        EXPECT_EQ(seen.find("leaked") != std::string::npos, show == ShowCommand::Normal);
    }
    close(held[0]);
    close(held[1]);
}

TEST(RunProcess, WithoutWaitReturnsAtOnceAndLeavesNoChild)
{
    TempDir dir;
    // The program waits for a file that the test makes only after the call
    // returned; a call that waited would see it give up and write "timeout".
    const char* script =
        "i=0; while [ ! -e go ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; "
        "if [ -e go ]; then echo done > late.txt; else echo timeout > late.txt; fi";
    EXPECT_EQ(runProcess("sh", {"-c", script}, qpath(dir.path()), ShowCommand::Hidden, false), 0);
    EXPECT_FALSE(fs::exists(dir / "late.txt"));
    // Creating the file is the signal; its content does not matter.
    std::ofstream(dir / "go") << "";
    ASSERT_TRUE(waitForFile(dir / "late.txt"));
    // The shell creates late.txt when it sets up the redirection, before echo writes to it, so the
    // file can be seen while still empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readFile(dir / "late.txt"), "done\n");
    // The program was handed to init: no zombie of ours to reap.
    errno = 0;
    // A child still running would give 0 and a zombie its number; -1 with ECHILD means this
    // process has no children whatever. The check therefore also needs earlier tests in the same
    // process to have left none.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(RunProcess, FailuresThrowTheSystemError)
{
    TempDir dir;
    // A stream creates files without execute permission, which is what produces EACCES in the
    // table below.
    std::ofstream(dir / "not_executable") << "#!/bin/sh\n";
    struct Case {
        const char* what;
        QString executable;
        QString folder;
        int error;
    } cases[] = {
        {"missing program", qpath(dir / "missing"), QString(), ENOENT},
        {"program not in PATH", "tarvel-no-such-program", QString(), ENOENT},
        {"not executable", qpath(dir / "not_executable"), QString(), EACCES},
        {"missing folder", "/bin/sh", qpath(dir / "no_folder"), ENOENT},
    };
    for (const Case& c : cases) {
        // A failed start must reach the caller as an exception in both modes, even when nobody
        // waits for the program.
        for (bool wait : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (wait ? ", waiting" : ", not waiting"));
            try {
                runProcess(c.executable, {"-c", "exit 0"}, c.folder, ShowCommand::Normal, wait);
                ADD_FAILURE() << "no exception";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code().value(), c.error) << e.what();
            }
        }
    }
}

}  // namespace
