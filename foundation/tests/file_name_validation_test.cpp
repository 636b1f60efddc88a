/*
 * Checks ValidateFileName, which replaces characters unfit for a file name by underscores, trims
 * the ends and, with vfLimitLength, shortens the name. Other flags narrow the allowed characters,
 * and the last argument reserves room below the length limit.
 */
#include "foundation/files/file_name_validation.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(ValidateFileName, CleansTheName)
{
    struct Case {
        const char* name;
        unsigned flags;
        const char* expected;
    } cases[] = {
        {"a:b?.txt", vfLimitLength, "a_b_.txt"},
        {"  \tSubject  ", vfLimitLength, "Subject"},
        {"a/b\\c|d\"e*f<g>h", 0, "a_b_c_d_e_f_g_h"},
        {"ctl\x01x", 0, "ctl_x"},
        {"Re: news...", vfLimitLength, "Re_ news"},
        {"a......", 0, "a"},  // every trailing "..." run
        {"a#%&+{}~b", 0, "a#%&+{}~b"},
        {"a#%&+{}~b", vfStrict, "a_______b"},
        {"a...b", vfStrict, "a._.b"},
        {"a..b", 0, "a..b"},
        {"l\u200Er\u200E.txt", 0, "lr.txt"},
        {"Grüße.txt", vfPlainAscii, "Gr__e.txt"},
        {"Grüße.txt", 0, "Grüße.txt"},
        {"..", 0, "._"},  // never the parent folder
        {".", 0, "_"},
        {"", vfLimitLength, ""},
    };
    // Direction marks such as U+200E are removed, not replaced, and vfPlainAscii puts one
    // underscore per character, not per UTF-8 byte: ü and ß give two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidateFileName(QString::fromUtf8(c.name), c.flags, 0).toStdString(), c.expected);
    }
}

TEST(ValidateFileName, LimitKeepsTheExtension)
{
    // 296 letters and 4 characters of extension make 300. The limit is 255, or 123 with vfStrict,
    // and a reserve of 10 takes 255 down to 245; the cut falls in the stem, so "n.pst" still ends
    // the name.
    const QString longName = QString(296, QLatin1Char('n')) + QStringLiteral(".pst");
    struct Case {
        unsigned flags;
        int reserve;
        qsizetype length;
    } cases[] = {
        {vfLimitLength, 0, 255},
        {vfLimitLength | vfStrict, 0, 123},
        {vfLimitLength, 10, 245},
        {0, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " reserve " << c.reserve);
        const QString result = ValidateFileName(longName, c.flags, c.reserve);
        EXPECT_EQ(result.size(), c.length);
        EXPECT_TRUE(result.endsWith(QStringLiteral("n.pst")));
    }
    // A name at the limit is left alone.
    const QString exact = QString(251, QLatin1Char('n')) + QStringLiteral(".pst");
    EXPECT_EQ(ValidateFileName(exact, vfLimitLength, 0), exact);
}

}  // namespace
