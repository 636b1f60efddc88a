// pstcheck passes every Outlook-written PST of the shared test files, ANSI
// ones and Outlook 2003-era ones included: a finding there is a fault of the checker.

#include "testing/test_data.h"
#include "tools/pstcheck/check_registry.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PstcheckOnOutlookFiles, FindsNothing)
{
    auto files = testing_support::sharedPstFiles();
    ASSERT_GE(files.size(), 25u) << "shared test files missing in " << testing_support::sharedTestData();
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        for (const std::string& finding : pstcheck::checkFile(path))
            ADD_FAILURE() << finding;
    }
}

// --strict holds a file to what Outlook 2007 SP2 and later write for items
// they made themselves; these files were written that way throughout. (The
// others hold Outlook 2003's message sizes, items copied from other stores
// or messages without recipient tables.)
TEST(PstcheckOnOutlookFiles, StrictFindsNothingInFilesOfCurrentOutlook)
{
    for (const char* name : {"aranetic_flags_jane_doe.pst", "aranetic_flags_john_doe.pst",
                             "aranetic_four_nesting_levels.pst", "aranetic_multiple_to_cc.pst", "hughbe_backup.pst",
                             "hughbe_outlook2007_backup.pst", "ingestfile_testpst_fr.pst", "outlookpstrs_empty.pst",
                             "pstsdk_sample1.pst", "tghanem_user1_test_lab.pst", "tika_various_body_types.pst"}) {
        SCOPED_TRACE(name);
        const auto path = testing_support::sharedTestData() / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        for (const std::string& finding : pstcheck::checkFile(path, {.strict = true}))
            ADD_FAILURE() << finding;
    }
}

// Bytes past ibFileEof while the maps claim to be valid: a repair that left
// out what a dead writer had appended.
TEST(PstcheckOnDamagedFiles, FindsBytesPastTheEndOfValidMaps)
{
    const auto original = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    ASSERT_FALSE(original.empty());
    testing_support::TempDir dir;
    const auto path = dir / "longer.pst";
    std::filesystem::copy_file(original, path);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + 512);
    bool found = false;
    for (const std::string& finding : pstcheck::checkFile(path))
        found = found || finding.find("ibFileEof is") != std::string::npos;
    EXPECT_TRUE(found);
}
