/*
 * Pins the text rules of the XML package: decoding and escaping of references, parsing of 32-bit
 * integers and comparison of names. The tables pair an input with its expected result, and each
 * row runs under a trace that prints the input, so a failure shows which case broke.
 */
#include "foundation/xml/xml_text.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(XmlDecode, ReplacesKnownReferencesAndKeepsTheRest)
{
    // The reference to 200 stays as written, while a malformed number (zz) becomes a blank. After
    // a number the closing semicolon may be missing at the end of the text.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a &lt; b &amp; c", u"a < b & c"},
        {u"&gt;&quot;&nbsp;", u">\" "},
        {u"&#65;&#x42;&#$43;&#0x44;", u"ABCD"},
        {u"&#200;x", u"&#200;x"},
        {u"&#zz;x", u" x"},
        {u"&#66", u"B"},
        {u"&copy; &apos;", u"&copy; &apos;"},
        {u"&ab", u"&ab"},
        {u"&&amp;", u"&&amp;"},
        {u"end&", u"end&"},
        {u"&AMP;", u"&AMP;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.in).toStdString());
        EXPECT_EQ(XMLDecode(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
    }
}

TEST(XmlEscape, EscapesQuotesAmpersandsAndBracketsOnly)
{
    EXPECT_EQ(XMLEscape(u"a\"b&c<d>e'f\tg"), QStringLiteral("a&quot;b&amp;c&lt;d&gt;e'f\tg"));
    // The view holds five characters, but escaping ends at the null character.
    EXPECT_EQ(XMLEscape(QStringView(u"ab\0cd", 5)), QStringLiteral("ab"));
    const QString tricky = QStringLiteral("<&amp;\"x\">");
    EXPECT_EQ(XMLDecode(XMLEscape(tricky)), tricky);
}

TEST(ParseInteger, AcceptsDecimalAndHexForms)
{
    // Hex digits are read as a 32-bit pattern, so $FFFFFFFF is -1, while decimal 2147483648
    // overflows and gives no value.
    const struct {
        const char16_t* in;
        std::optional<qint32> out;
    } cases[] = {
        {u"42", 42},
        {u"  -7", -7},
        {u"+3", 3},
        {u"$ff", 255},
        {u"0x10", 16},
        {u"x1F", 31},
        {u"$FFFFFFFF", -1},
        {u"2147483647", 2147483647},
        {u"-2147483648", std::numeric_limits<qint32>::min()},
        {u"2147483648", std::nullopt},
        {u"", std::nullopt},
        {u"12 ", std::nullopt},
        {u"1a", std::nullopt},
        {u"$", std::nullopt},
        {u"$100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.in).toStdString());
        EXPECT_EQ(parseInteger(QString::fromUtf16(c.in)), c.out);
    }
}

TEST(NameComparison, ThreeRules)
{
    EXPECT_TRUE(sameText(u"Ärger", u"ärger"));
    EXPECT_TRUE(sameAsciiWithoutAmpersands(u"&Open", u"open"));
    EXPECT_TRUE(sameAsciiWithoutAmpersands(u"Save && Close", u"&save && close"));
    // A single ampersand is dropped, also at the end, and a double one leaves one.
    EXPECT_EQ(withoutAmpersands(u"a&b&&c&"), QStringLiteral("ab&c"));
}
