#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;

// The data-labelled tests stand on these files; say plainly when the setup
// did not bring them.
TEST(TestData, SharedOutlookFilesArePresent)
{
    EXPECT_FALSE(requireSharedFile("outlookpstrs_empty.pst").empty());
    EXPECT_GE(sharedPstFiles().size(), 20u);
}

TEST(TestData, RealOstFilesArePresent)
{
    auto files = realOstFiles();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files)
        EXPECT_GT(std::filesystem::file_size(f), 1'000'000u) << f;
}
