/*
 * Checks how templates are split and joined and how a macro shapes integers, texts and date-times.
 * Parsing and text formats run as parameterized tests, one for each table row; the rest loop over
 * local tables or check single values. The parse test takes one template through its whole course:
 * split, read, fill, join, clear and join again. The formatting tests need no template and use a
 * bare TMacro with Format set.
 */
#include "foundation/template/template.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <utility>
#include <vector>

namespace {

using namespace foundation;

// One template, given as UTF-8. The two expected texts tell the literal pieces apart from the
// places of the macros.
struct ParseCase {
    const char* pattern;
    const char* delimiters;
    std::vector<std::pair<const char*, const char*>> macros;  // name, format
    const char* literals;                                     // Value() with no macro filled in
    const char* filled;  // Value() with every macro's Value set to "{" + Name + "}"
};

class TemplateParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TemplateParse, SplitsPiecesAndMacros)
{
    const ParseCase& c = GetParam();
    // No options, so the ":" and "\" of the path row are not turned into "_".
    TTemplate t(QString::fromUtf8(c.pattern), {}, QString::fromUtf8(c.delimiters));
    // Has to stop the test: the loop indexes c.macros by t.Count() and would run past its end if
    // there were more macros than expected.
    ASSERT_EQ(t.Count(), int(c.macros.size()));
    for (int i = 0; i < t.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.GetMacro(i).Name.toStdString(), c.macros[std::size_t(i)].first);
        EXPECT_EQ(t.GetMacro(i).Format.toStdString(), c.macros[std::size_t(i)].second);
        EXPECT_TRUE(t.GetMacro(i).Value.isEmpty());
    }
    EXPECT_EQ(t.Value().toStdString(), c.literals);
    // Fills the records in place: the iterator yields references, so the next Value() sees the
    // change.
    for (TMacro& m : t)
        m.Value = u'{' + m.Name + u'}';
    EXPECT_EQ(t.Value().toStdString(), c.filled);
    t.ClearValues();
    // Clearing empties the values but keeps the split, so the first text comes back.
    EXPECT_EQ(t.Value().toStdString(), c.literals);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Patterns, TemplateParse, ::testing::Values(
    ParseCase{"log [date:yyyy] [Name]", "[]:", {{"date", "yyyy"}, {"Name", ""}}, "log  ", "log {date} {Name}"},
    // The name before a divider is trimmed and lower-cased; without one its case stays.
    ParseCase{"[ DaTe : dd.mm ]x[ Src ]", "[]:", {{"date", "dd.mm"}, {"Src", ""}}, "x", "{date}x{Src}"},
    ParseCase{"abc[name", "[]:", {{"name", ""}}, "abc", "abc{name}"},
    ParseCase{"a]b", "[]:", {}, "a]b", "a]b"},
    ParseCase{"[x[y]", "[]:", {{"x[y", ""}}, "", "{x[y}"},
    ParseCase{"a[]b", "[]:", {}, "ab", "ab"},
    ParseCase{"", "[]:", {}, "", ""},
    ParseCase{"C:\\out\\<DATE>_<time:hhnn>.pst", "<>:", {{"DATE", ""}, {"time", "hhnn"}},
              "C:\\out\\_.pst", "C:\\out\\{DATE}_{time}.pst"},
    // Only the first divider splits: the format keeps the rest.
    ParseCase{"[d:hh:nn]", "[]:", {{"d", "hh:nn"}}, "", "{d}"}),
                         testing_support::namedBy([](const ParseCase& c) { return c.pattern; }));
// clang-format on

struct FormatCase {
    const char* format;
    const char* input;
    const char* expected;
};

class MacroFormatString : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MacroFormatString, ShapesText)
{
    const FormatCase& c = GetParam();
    TMacro m;
    m.Format = QString::fromUtf8(c.format);
    EXPECT_EQ(m.FormatString(QString::fromUtf8(c.input)).toStdString(), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Formats, MacroFormatString, ::testing::Values(
    FormatCase{"2-4", "abcdef", "bcd"},
    FormatCase{"-3", "abcdef", "abc"},
    FormatCase{"3", "abcdef", "abc"},
    FormatCase{"4-", "abcdef", "def"},     // open end runs to the end of the text
    FormatCase{"5-9", "abcdef", "ef"},     // cut at the end of the text
    FormatCase{"9-12", "abcdef", ""},
    FormatCase{"4-2", "abcdef", ""},
    FormatCase{"10", "abc", "abc"},
    FormatCase{"", "abcdef", "abcdef"},
    FormatCase{"*.", "name.ext", "name"},
    FormatCase{"*.", "name", "name"},
    FormatCase{"()", "x(yz)w", "yz"},
    FormatCase{"()", "x(yz", "yz"},
    FormatCase{"()", "xyz", ""},
    FormatCase{"()", "a((b(c)d", "bc"},
    FormatCase{"_", "a_b_c", "bc"}),
                         testing_support::namedBy([](const FormatCase& c) { return std::string(c.format) + " " + c.input; }));
// clang-format on

TEST(MacroFormatInteger, PadsToWidthWithoutCutting)
{
    // Width 3 pads 7 to "007" but leaves 12345 whole. "abc" and "0" both mean width 0. The last
    // number, 2 to the 32nd, does not fit 32 bits; its 10 digits get two zeros.
    const struct {
        const char* format;
        qint64 n;
        const char* expected;
    } cases[] = {
        {"3", 7, "007"},   {"3", 12345, "12345"}, {"", 7, "7"},
        {"abc", 42, "42"}, {"0", 5, "5"},         {"12", 4294967296LL, "004294967296"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TMacro m;
        m.Format = QString::fromUtf8(c.format);
        EXPECT_EQ(m.FormatInteger(c.n).toStdString(), c.expected);
    }
}

TEST(MacroFormatDateTime, EmptyFormatGivesTimeDigitsOrShortDate)
{
    TMacro m;
    // 1899-12-30 is the zero day, so only the time counts, as hour, minute and second in two
    // digits each.
    const QDateTime timeOnly(QDate(1899, 12, 30), QTime(7, 5, 9));
    EXPECT_EQ(m.FormatDateTime(timeOnly), QStringLiteral("070509"));
    const QDateTime withDate(QDate(2024, 3, 9), QTime(7, 5, 9));
    // The expected text comes from the same default locale, so the check does not depend on the
    // machine's settings.
    EXPECT_EQ(m.FormatDateTime(withDate), QLocale().toString(QDate(2024, 3, 9), QLocale::ShortFormat));
}

TEST(MacroFormatDateTime, PatternLetters)
{
    // One-digit month, day, minute and second show padding against none, hour 17 shows the
    // twelve-hour form as 05, and 42 milliseconds need a leading zero. No row asks for a locale's
    // names or forms.
    const QDateTime d(QDate(2024, 3, 9), QTime(17, 5, 9, 42));
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy-mm-dd", "2024-03-09"}, {"yyyymmdd", "20240309"}, {"yy/m/d", "24/3/9"},
        {"hhnnss", "170509"},         {"hh:mm", "17:05"},  // minutes right after an hour
        {"h:n:s.zzz", "17:5:9.042"},  {"hh am/pm", "05 pm"},    {"'yyyy'-yyyy", "yyyy-2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TMacro m;
        m.Format = QString::fromUtf8(c.format);
        EXPECT_EQ(m.FormatDateTime(d).toStdString(), c.expected);
    }
}

TEST(MacroName, ComparesWithoutCase)
{
    TMacro m;
    m.Name = QStringLiteral("Destination");
    EXPECT_TRUE(m.IsName(QStringLiteral("DESTINATION")));
    // The whole name must match, not just its beginning.
    EXPECT_FALSE(m.IsName(QStringLiteral("destinations")));
    EXPECT_EQ(m.Text(), QStringLiteral("[Destination]"));
    m.Format = QStringLiteral("3");
    EXPECT_EQ(m.Text(), QStringLiteral("[Destination:3]"));
}

TEST(TemplateValue, FileNameOptionReplacesForbiddenCharacters)
{
    // One value, a:b/c\d, under three option sets: the colon is replaced as soon as toFileName is
    // set, the slashes only while toAllowFolders is missing.
    const struct {
        TTemplateOptions options;
        const char* expected;
    } cases[] = {
        {{}, "a:b/c\\d"},
        {TTemplateOptionsType::toFileName, "a_b_c_d"},
        {TTemplateOptionsType::toFileName | TTemplateOptionsType::toAllowFolders, "a_b/c\\d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        TTemplate t(QStringLiteral("[v]"), c.options, QStringLiteral("[]:"));
        t.GetMacro(0).Value = QStringLiteral("a:b/c\\d");
        EXPECT_EQ(t.Value().toStdString(), c.expected);
    }
    TTemplate t(QStringLiteral("x[v]"), TTemplateOptionsType::toFileName, QStringLiteral("[]:"));
    // Seven forbidden characters, the tab among them, become seven underscores, while the literal
    // x and the two characters outside ASCII stay.
    t.GetMacro(0).Value = QStringView(u"\t\"*<>?|\u00e9\u4e2d").toString();
    EXPECT_EQ(t.Value(), QStringView(u"x_______\u00e9\u4e2d").toString());
}

}  // namespace
