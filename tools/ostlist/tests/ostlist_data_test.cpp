#include "testing/test_data.h"

#include <gtest/gtest.h>

using testing_support::builtProgram;
using testing_support::runProgram;

TEST(OstlistData, ListsFoldersDepthFirstWithCounts)
{
    const auto file = testing_support::requireOstFile("pstextractortest@outlook.com.ost");
    ASSERT_FALSE(file.empty());
    std::string out;
    ASSERT_EQ(runProgram({builtProgram("ostlist").string(), file.string()}, &out), 0) << out;
    // The root comes first with an empty path; a sub folder follows its parent.
    EXPECT_EQ(out.rfind("0\t\n", 0), 0u) << out;
    const auto calendar = out.find("9\tCalendar\n");
    const auto holidays = out.find("160\tCalendar/United States holidays\n");
    ASSERT_NE(calendar, std::string::npos) << out;
    ASSERT_NE(holidays, std::string::npos) << out;
    EXPECT_LT(calendar, holidays);
    EXPECT_NE(out.find("10\tInbox\n"), std::string::npos) << out;
}

// A folder whose own properties a damaged block took is listed under the
// name its parent's list gives it, with its messages, and the damage said.
TEST(OstlistData, ListsAFolderWhosePropertiesAreLost)
{
    for (const char* name : {"damaged/sent_items_index_page_zeroed.pst", "damaged/sent_items_index_bits_flipped.pst"}) {
        SCOPED_TRACE(name);
        const auto file = testing_support::requireSharedFile(name);
        ASSERT_FALSE(file.empty());
        std::string out;
        ASSERT_EQ(runProgram({builtProgram("ostlist").string(), file.string()}, &out), 0) << out;
        EXPECT_NE(out.find("48\tSent Items\n"), std::string::npos) << out;
        EXPECT_NE(out.find("ostlist: Sent Items: The properties of the folder cannot be read"), std::string::npos)
            << out;
    }
}
