/*
 * Checks how source files are put in order, first the number drawn from a name, then complete
 * lists under four criteria. The ordering test writes real files with set modification times, adds
 * them to a TSortFileList built for the criterion, and reads the result from the TFileList filled
 * by AssignTo. Names and times are chosen so that each criterion gives its own sequence.
 */
#include "options/cmdline/sort_file_list.h"

#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

using options::scDate;
using options::scName;
using options::scNumbers;
using options::scUnsorted;
using options::TSortCriteria;
using options::TSortFileList;

namespace fs = std::filesystem;
using testing_support::qpath;

namespace {

// Digits are joined across other characters, so "a1b2c3.ost" gives 123. The largest 32-bit value,
// 2147483647, is still returned; one more gives 0, the same as a name without digits.
TEST(SortFileList, NumsTakesEveryDigitOfTheName)
{
    const struct {
        const char* name;
        std::int32_t nums;
    } cases[] = {
        {"mail.ost", 0},        {"a1b2c3.ost", 123},        {"2024-01-31.ost", 20240131},
        {"007.ost", 7},         {"2147483647", 2147483647}, {"2147483648.ost", 0},
        {"99999999999.ost", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TSortFileList::Nums(QString::fromUtf8(c.name)), c.nums);
    }
}

struct OrderCase {
    TSortCriteria criteria;
    std::vector<std::string> expected;
};

class SortOrder : public ::testing::TestWithParam<OrderCase> {};

// Files named so that each order differs from the others; the modification
// times run against the names, two of them less than a day apart.
TEST_P(SortOrder, OneFolder)
{
    testing_support::TempDir dir;
    const struct {
        const char* name;
        int hoursAgo;
    } files[] = {
        {"b10.ost", 24 * 10}, {"B2.ost", 24 * 5}, {"a30.ost", 1}, {"c1.ost", 24 * 20}, {"a4.ost", 24 * 2},
    };
    TSortFileList list(GetParam().criteria);
    const auto now = fs::file_time_type::clock::now();
    for (const auto& f : files) {
        const fs::path p = dir / f.name;
        std::ofstream(p) << "x";
        // The time is set after the temporary stream has closed, as a later write would replace
        // it, and before the second loop takes its QFileInfo.
        fs::last_write_time(p, now - std::chrono::hours(f.hoursAgo));
    }
    // Files are added in array order, which equals none of the expected orders, so a list that
    // didn't sort would fail under each criterion.
    for (const auto& f : files) {
        const QString p = qpath(dir / f.name);
        list.Add(p, QFileInfo(p));
    }
    foundation::TFileList out;
    list.AssignTo(out);
    std::vector<std::string> names;
    for (int i = 0; i < out.Count(); ++i)
        names.push_back(fs::path(out.GetPath(i).toStdString()).filename().string());
    EXPECT_EQ(names, GetParam().expected);
}

// Under scNumbers the keys are 1, 2, 4, 10 and 30, whatever the letters. The criterion's integer
// value becomes the test name, so it must not occur twice.
INSTANTIATE_TEST_SUITE_P(Criteria, SortOrder,
                         ::testing::Values(
                             // Digits compared as numbers, letter case ignored.
                             OrderCase{scUnsorted, {"a4.ost", "a30.ost", "B2.ost", "b10.ost", "c1.ost"}},
                             // Character by character, letter case ignored.
                             OrderCase{scName, {"a30.ost", "a4.ost", "b10.ost", "B2.ost", "c1.ost"}},
                             // Oldest first.
                             OrderCase{scDate, {"c1.ost", "b10.ost", "B2.ost", "a4.ost", "a30.ost"}},
                             OrderCase{scNumbers, {"c1.ost", "B2.ost", "a4.ost", "b10.ost", "a30.ost"}}),
                         [](const auto& info) { return std::to_string(int(info.param.criteria)); });

}  // namespace
