// pstcheck passes every Outlook-written PST of the shared test files, ANSI
// ones and Outlook 2003-era ones included: a finding there is a fault of the checker.

#include "tools/pstcheck/check_registry.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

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
