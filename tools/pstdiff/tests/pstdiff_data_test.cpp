// Every real OST and every shared PST converted by the program, then compared
// with its source by pstdiff: nothing may differ outside the lists of what is
// not copied and of the deliberate differences.
//
// Disabled until the writer carries every source property over; to measure,
// run pstdiff_lib_data_tests --gtest_also_run_disabled_tests.

#include "testing/test_data.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(PstdiffData, DISABLED_EveryRealConversionDiffersOnlyAsListed)
{
    std::vector<fs::path> sources = testing_support::realOstFiles();
    for (const fs::path& pst : testing_support::sharedPstFiles())
        sources.push_back(pst);
    ASSERT_FALSE(sources.empty());
    testing_support::TempDir tmp;
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        const fs::path converted = tmp / (source.stem().string() + ".pst");
        std::string out;
        ASSERT_EQ(testing_support::runProgram(
                      {testing_support::builtProgram("tarvel").string(), source.string(), converted.string()}, &out),
                  0)
            << out;
        EXPECT_EQ(testing_support::runProgram(
                      {testing_support::builtProgram("pstdiff").string(), source.string(), converted.string()}, &out),
                  0)
            << out;
    }
}
