// The program converts real Outlook stores from the command line and exits 0;
// every destination passes pstcheck, pffinfo and readpst.

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(TarvelCommandLineData, ConvertsRealStoresIntoPstsOthersAccept)
{
    std::vector<std::filesystem::path> sources = testing_support::realOstFiles();
    const std::vector<std::filesystem::path> psts = testing_support::sharedPstFiles();
    sources.insert(sources.end(), psts.begin(), psts.end());
    ASSERT_FALSE(sources.empty());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();

    for (const std::filesystem::path& source : sources) {
        SCOPED_TRACE(source.string());
        testing_support::TempDir dir;
        const std::filesystem::path destination = dir / "out.pst";
        std::string output;
        const int status = testing_support::runProgram({tarvel, source.string(), destination.string()}, &output);
        ASSERT_EQ(status, 0) << output;
        ASSERT_TRUE(std::filesystem::exists(destination));
        EXPECT_EQ(testing_support::runProgram({testing_support::builtProgram("pstcheck").string(), destination.string()},
                                              &output),
                  0)
            << output;
        EXPECT_EQ(testing_support::runProgram({"pffinfo", destination.string()}, &output), 0) << output;
        testing_support::TempDir readDir;
        EXPECT_EQ(testing_support::runProgram({"readpst", "-o", readDir.path().string(), "-te", destination.string()},
                                              &output),
                  0)
            << output;
    }
}

}  // namespace
