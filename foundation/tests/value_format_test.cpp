/*
 * Checks the formatting and parsing helpers against fixed inputs and results: file sizes,
 * rectangles, booleans, quoted text, HTML and colours. Each test calls the helpers directly, often
 * from a table whose failing row is named by SCOPED_TRACE. The tests share no fixture; the one
 * piece of global state touched is Qt's default locale, which the file size test sets and then
 * changes back to C.
 */
#include "foundation/format/colour.h"
#include "foundation/format/html_encode.h"
#include "foundation/format/value_format.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(FormatFileSize, SwitchesUnitsAtTheRightThreshold)
{
    // The grouping comma and decimal point come from the default locale, so it is fixed before any
    // size is formatted.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        std::int64_t size;
        // With true, a unit is used from one whole unit on: 1048576 gives 1.00 MB. With false, the
        // smaller unit stays until its count passes 1024, so the same size gives 1,024.00 KB.
        bool switchAtOne;
        const char* text;
    } cases[] = {
        {0, true, "0"},
        {1023, true, "1,023"},
        {1024, true, "1.00 KB"},
        {1536, true, "1.50 KB"},
        {1048576, true, "1.00 MB"},
        {1073741824, true, "1.00 GB"},
        {1048575, false, "1,048,575"},
        {1048576, false, "1,024.00 KB"},
        {1073741824, false, "1,024.00 MB"},
        {1099511627776LL, false, "1,024.00 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FormatFileSize(c.size, c.switchAtOne).toStdString(), c.text);
    }
    QLocale::setDefault(QLocale::c());
}

TEST(ParseRectText, ReadsFieldsAndKeepsDefaultsForBadOnes)
{
    const QRect def(QPoint(1, 2), QPoint(102, 203));  // edges 1, 2, 103, 204
    const struct {
        const char* text;
        int left, top, right, bottom;
    } cases[] = {
        {"[10,20,30,40]", 10, 20, 30, 40},
        {"(10, 20, 30, 40)", 10, 20, 30, 40},
        {"10,20", 10, 20, 103, 204},
        {"[1,x,3,4]", 1, 2, 3, 4},
        {"", 1, 2, 103, 204},
        {"{5,6,7,8,9}", 5, 6, 7, 204},  // the fourth field is the whole rest
        {"[-5,-6,7,8]", -5, -6, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QRect r = ParseRectText(QString::fromLatin1(c.text), def);
        EXPECT_EQ(r.left(), c.left);
        EXPECT_EQ(r.top(), c.top);
        // QRect::right() is the last column inside, one less than the edge, so the edge is rebuilt
        // as left plus width: 1 + 102 = 103.
        EXPECT_EQ(r.left() + RectWidth(r), c.right);
        EXPECT_EQ(r.top() + RectHeight(r), c.bottom);
    }
}

TEST(TextToBool, OnlyOneAndTrue)
{
    for (const char* yes : {"1", "true", "TRUE", "True"})
        EXPECT_TRUE(TextToBool(QString::fromLatin1(yes))) << yes;
    // Spaces are not trimmed, and numbers other than 1 count as false.
    for (const char* no : {"yes", "-1", " true", "0", "", "true "})
        EXPECT_FALSE(TextToBool(QString::fromLatin1(no))) << no;
}

TEST(ExtractQuoted, UndoesDoubledQuotesAndDropsTheRest)
{
    EXPECT_EQ(ExtractQuoted(u"\"utf-8\" rest", u'"'), QStringLiteral("utf-8"));
    EXPECT_EQ(ExtractQuoted(u"\"a\"\"b\"", u'"'), QStringLiteral("a\"b"));
    // A missing closing quote yields everything after the opening one; text that does not start
    // with a quote comes back whole.
    EXPECT_EQ(ExtractQuoted(u"\"open", u'"'), QStringLiteral("open"));
    EXPECT_EQ(ExtractQuoted(u"plain \"x\"", u'"'), QStringLiteral("plain \"x\""));
}

TEST(StripCharsAndIntToStrZero, Basics)
{
    EXPECT_EQ(StripChars(u"a-b_c\u0100-", u"-_"), QStringLiteral(u"abc\u0100"));
    EXPECT_EQ(IntToStrZero(7, 3), QStringLiteral("007"));
    // The width is a minimum, so longer numbers are not cut.
    EXPECT_EQ(IntToStrZero(1234, 3), QStringLiteral("1234"));
    EXPECT_EQ(IntToStrZero(0, 0), QStringLiteral("0"));
}

TEST(InflateAndOffsetRect, MoveAndGrowEdges)
{
    QRect r(QPoint(10, 10), QPoint(19, 19));
    InflateRectBy(r, 2, -3);
    // Left 10 - 2 = 8 and right 19 + 2 = 21; the negative amount shrinks top to 13 and bottom to
    // 16.
    EXPECT_EQ(r, QRect(QPoint(8, 13), QPoint(21, 16)));
    OffsetRectBy(r, -8, 1);
    EXPECT_EQ(r, QRect(QPoint(0, 14), QPoint(13, 17)));
}

TEST(HTMLEncode, EscapesAllButPlainCharacters)
{
    EXPECT_EQ(HTMLEncode(u"caf\u00e9 a-b <x>&\"q\"", false),
              QStringLiteral("caf&#233; a&#45;b &lt;x&gt;&amp;&quot;q&quot;"));
    EXPECT_EQ(HTMLEncode(u"<b>a=1;</b>", true), QStringLiteral("<b>a=1;</b>"));
    // The control character is dropped, but the line feed is kept as a reference.
    EXPECT_EQ(HTMLEncode(u"a\u0001b\n", false), QStringLiteral("ab&#10;"));
    // The surrogate pair becomes one reference to the whole code point, not two.
    EXPECT_EQ(HTMLEncode(u"\U0001F600", false), QStringLiteral("&#128512;"));
}

TEST(AdjustLightness, ScalesLightnessOnly)
{
    auto rgb = [](int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); };
    // Lightness is (41 + 255) / 2 = 148, and 148 * 1.5 = 222, which equals (189 + 255) / 2.
    EXPECT_EQ(AdjustLightness(rgb(41, 98, 255), 1.5), rgb(189, 207, 255));
    EXPECT_EQ(AdjustLightness(rgb(100, 100, 100), 1.5), rgb(150, 150, 150));
    EXPECT_EQ(AdjustLightness(rgb(200, 10, 10), 0), rgb(0, 0, 0));
    // The scaled lightness is capped, so a large factor ends at white.
    EXPECT_EQ(AdjustLightness(rgb(200, 10, 10), 10), rgb(255, 255, 255));
}

}  // namespace
}  // namespace foundation
