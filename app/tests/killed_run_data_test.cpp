// The program killed (SIGKILL) at moments spread over a conversion, into a
// new PST and into a copy of an Outlook PST: whatever file is left opens in
// every reader, the appended file keeps every item it held, and the next run
// leaves a file pstcheck --strict accepts.

#include "app/tests/store_folders.h"
#include "testing/child_process.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the conversion and kills it after `after`; false when it ended first.
bool killedAfter(const std::vector<std::string>& argv, Clock::duration after)
{
    testing_support::ChildProcess run = testing_support::ChildProcess::program(argv);
    if (run.wait(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(after).count())) != -1)
        return false;
    return run.endGroup() == 128 + SIGKILL;
}

Clock::duration fullRun(const std::vector<std::string>& argv)
{
    const Clock::time_point begin = Clock::now();
    EXPECT_EQ(testing_support::ChildProcess::program(argv).wait(), 0);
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
