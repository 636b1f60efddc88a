// The program killed (SIGKILL) at moments spread over a conversion, into a
// new PST and into a copy of an Outlook PST: whatever file is left opens in
// every reader, the appended file keeps every item it held, and the next run
// leaves a file pstcheck --strict accepts.

#include "app/tests/store_folders.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

pid_t start(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        testing_support::forgetDisplay();
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Runs the conversion and kills it after `after`; false when it ended first.
bool killedAfter(const std::vector<std::string>& argv, Clock::duration after)
{
    const pid_t pid = start(argv);
    const Clock::time_point deadline = Clock::now() + after;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

Clock::duration fullRun(const std::vector<std::string>& argv)
{
    const Clock::time_point begin = Clock::now();
    int status = 0;
    waitpid(start(argv), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return Clock::now() - begin;
}

}  // namespace

TEST(KilledRun, LeavesFilesThatOpenAndTheNextRunMendsThem)
{
    const fs::path source = testing_support::requireSharedFile("enron_slinger_r.pst");
    const fs::path outlook = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    const fs::path small = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(source.empty() || outlook.empty() || small.empty());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    const QMap<QString, int> outlookItems = app_test::folderItemCounts(outlook);

    Clock::duration whole;
    {
        testing_support::TempDir dir;
        whole = fullRun({tarvel, source.string(), (dir / "timed.pst").string()});
    }
    for (bool append : {false, true}) {
        // A handful of moments: the store's creation, items being written,
        // the commits between folders, the last commit.
        for (double at : {0.1, 0.45, 0.8}) {
            SCOPED_TRACE(std::string(append ? "append" : "new") + " killed at " + std::to_string(at));
            testing_support::TempDir dir;
            const fs::path destination = dir / "out.pst";
            if (append)
                fs::copy_file(outlook, destination);
            const auto after = std::chrono::duration_cast<Clock::duration>(whole * at);
            if (!killedAfter({tarvel, source.string(), destination.string()}, after))
                continue;  // ended before the moment: nothing to look at
            for (const auto& entry : fs::directory_iterator(dir.path()))
                EXPECT_EQ(testing_support::readerFailures(entry.path(), false), "") << entry.path();
            if (!fs::exists(destination)) {
                EXPECT_FALSE(append);
                continue;
            }
            if (append) {
                const QMap<QString, int> kept = app_test::folderItemCounts(destination);
                for (auto it = outlookItems.begin(); it != outlookItems.end(); ++it)
                    EXPECT_GE(kept.value(it.key()), it.value()) << it.key().toStdString();
            }
            std::string output;
            EXPECT_EQ(testing_support::runProgram({tarvel, small.string(), destination.string()}, &output), 0)
                << output;
            EXPECT_EQ(testing_support::readerFailures(destination), "");
        }
    }
}
