// Every real OST and every shared PST converted by the program, then compared
// with its source by pstdiff: nothing may differ outside the writer's lists of
// what is not copied and of the deliberate differences, and every item arrives.

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int converted = -1;
    std::string conversion;
    int compared = -1;
    std::string comparison;
};

Outcome convertAndCompare(const fs::path& source, const fs::path& converted)
{
    Outcome o;
    o.converted = testing_support::runProgram(
        {testing_support::builtProgram("tarvel").string(), source.string(), converted.string()}, &o.conversion);
    if (o.converted == 0)
        o.compared = testing_support::runProgram(
            {testing_support::builtProgram("pstdiff").string(), source.string(), converted.string()}, &o.comparison);
    return o;
}

}  // namespace

TEST(PstdiffData, EveryRealConversionDiffersOnlyAsListed)
{
    std::vector<fs::path> sources = testing_support::realOstFiles();
    for (const fs::path& pst : testing_support::sharedPstFiles())
        sources.push_back(pst);
    ASSERT_FALSE(sources.empty());
    testing_support::TempDir tmp;

    // The files are independent: a few at a time keep the test short.
    std::vector<Outcome> outcomes(sources.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < sources.size();)
                outcomes[i] = convertAndCompare(sources[i], tmp / (sources[i].stem().string() + ".pst"));
        });
    for (std::thread& t : workers)
        t.join();

    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].filename().string());
        EXPECT_EQ(outcomes[i].converted, 0) << outcomes[i].conversion;
        EXPECT_EQ(outcomes[i].compared, 0) << outcomes[i].comparison;
    }
}
