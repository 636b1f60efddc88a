/*
 * Checks that HTML wrapped in RTF is recovered as pure ASCII HTML behind a fixed style block. Most
 * rules are rows of one parameterized test, which puts a snippet between a common header and a
 * closing brace and compares what follows the block. The tests after it use headers of their own,
 * for code pages and for a whole message as a mail program writes it.
 */
#include "engine/body/rtf_html_extract.h"
#include "testing/case_names.h"
#include "testing/qstring_print.h"

#include <gtest/gtest.h>

namespace body {
namespace {

// Compared character by character, line ends included, so a change to the block that the extractor
// writes must be made here too.
const QString kStyleBlock = QStringLiteral(
    "<STYLE>\r\npre {\r\nwhite-space: pre-wrap; /* css-3 */\r\n"
    "white-space: -moz-pre-wrap !important; /* Mozilla, since 1999 */\r\n"
    "white-space: -pre-wrap; /* Opera 4-6 */\r\nwhite-space: -o-pre-wrap; /* Opera 7 */\r\n"
    "word-wrap: break-word; /* Internet Explorer 5.5+ */\r\n}\r\n</STYLE>\r\n");

// Leaves the outermost group open; the test adds its closing brace. The fonts f1 to f3 carry
// charsets other than the header's 1252, so a snippet can switch the code page by naming a font.
const char* const kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl\r\n"
    "{\\f0\\fswiss\\fcharset0 Arial;}\r\n{\\f1\\fnil\\fcharset204 Cyrillic;}\r\n"
    "{\\f2\\fnil\\fcharset162 Turkish;}\r\n{\\f3\\fnil\\fcharset128 MS Gothic;}}\r\n";

struct Snippet {
    const char* what;
    const char* body;  // after the header; the extraction starts at the first htmltag
    const char* html;  // expected output after the style block
};

class ExtractSnippet : public ::testing::TestWithParam<Snippet> {};

TEST_P(ExtractSnippet, GivesTheEncapsulatedHtml)
{
    const Snippet& s = GetParam();
    const QString rtf = QString::fromLatin1(kHeader) + QString::fromLatin1(s.body) + u'}';
    const QString html = ExtractHtmlFromRtf(rtf, 1252);
    // Must hold before the block is cut off by its length below; otherwise the comparison would
    // start at an arbitrary place.
    ASSERT_TRUE(html.startsWith(kStyleBlock));
    EXPECT_EQ(html.mid(kStyleBlock.size()), QString::fromLatin1(s.html));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ExtractSnippet,
    ::testing::Values(
        Snippet{"tag group", "{\\*\\htmltag84 <p>}", "<p>"}, Snippet{"empty tag group", "{\\*\\htmltag0}x", "x"},
        Snippet{"par after brace", "{\\*\\htmltag0}{\\*\\htmltag64}\\par a", "\r\n<br>a"},
        Snippet{"par after letter", "{\\*\\htmltag0}a\\par b", "a\r\nb"},
        Snippet{"pard", "{\\*\\htmltag0}a\\pard b", "a\r\n b"},
        Snippet{"tab and line", "{\\*\\htmltag0}a\\tab b\\line c", "a   b<br> c"},
        Snippet{"byte escape", "{\\*\\htmltag0}caf\\'e9", "caf&#233;"},
        Snippet{"unicode escape", "{\\*\\htmltag0}\\u8364?", "&#8364;"},
        Snippet{"negative unicode escape", "{\\*\\htmltag0}\\u-4064?", "&#61472;"},
        Snippet{"unknown u word is text", "{\\*\\htmltag0}\\ul x", "\\ul x"},
        Snippet{"rtf-only text vanishes", "{\\*\\htmltag0}a\\htmlrtf {\\b bold}\\htmlrtf0 b", "ab"},
        Snippet{"nbsp after htmlrtf0", "{\\*\\htmltag0}a\\htmlrtf0\\~  b", "a&nbsp;b"},
        Snippet{"mhtmltag skipped", "{\\*\\htmltag0}a{\\*\\mhtmltag84 <img src=\"cid:x\">}b", "ab"},
        Snippet{"escaped braces", "{\\*\\htmltag0}\\{x\\}", "{x}"},
        Snippet{"escaped backslash", "{\\*\\htmltag0}C:\\\\par", "C:\\par"},
        Snippet{"direction marks", "{\\*\\htmltag0}\\rtlch a\\ltrch b", "&#8207; a&#8206; b"},
        Snippet{"formatting words", "{\\*\\htmltag0}\\li720 \\fi-360 \\ri0\\sb100\\cbpat2\\itap1\\plain\\qc x", " x"},
        Snippet{"before the first tag", "\\b ignored {\\*\\htmltag0}kept", "kept"},
        // \ucN gives the number of fallback characters after \uN.
        Snippet{"uc2 fallback", "{\\*\\htmltag0}\\uc2\\u8364\\'80\\'80x", "&#8364;x"},
        Snippet{"uc0 no fallback", "{\\*\\htmltag0}\\uc0\\u8364 x", "&#8364;x"},
        Snippet{"uc1 escape fallback", "{\\*\\htmltag0}\\uc1\\u8217\\'92s", "&#8217;s"},
        // A character beyond U+FFFF is one reference, not two.
        Snippet{"surrogate pair", "{\\*\\htmltag0}\\u-10179?\\u-8704?", "&#128512;"},
        // The font switch picks the font's code page: charset 204 is Windows
        // Cyrillic, 162 Windows Turkish (not Latin 3), 128 Shift-JIS.
        Snippet{"cyrillic font", "{\\*\\htmltag0}\\htmlrtf{\\f1\\htmlrtf0 \\'cf\\'f0", "&#1055;&#1088;"},
        Snippet{"turkish font", "{\\*\\htmltag0}\\htmlrtf{\\f2\\htmlrtf0 \\'fd", "&#305;"},
        Snippet{"double-byte font", "{\\*\\htmltag0}\\htmlrtf{\\f3\\htmlrtf0 \\'93\\'fa", "&#26085;"},
        Snippet{"back to base", "{\\*\\htmltag0}\\htmlrtf{\\f1\\htmlrtf0 \\htmlrtf \\htmlrtf0 \\'e9", "&#233;"}),
    testing_support::namedBy([](const Snippet& c) { return c.what; }));

// The text "hello" belongs to no HTML and is not output, yet the result is not empty either.
TEST(ExtractHtmlFromRtf, WithoutHtmlTagGivesOnlyTheStyleBlock)
{
    EXPECT_EQ(ExtractHtmlFromRtf(QStringLiteral("{\\rtf1\\ansi\\fromhtml1 hello}"), 1252), kStyleBlock);
}

// Bytes of neighbouring escapes have to be collected before they are decoded: 93 is only the first
// half of a character in 932, and FA completes it.
TEST(ExtractHtmlFromRtf, HeaderCodePageDecodesEscapesAndDoubleByteRuns)
{
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg932\\fromhtml1 {\\*\\htmltag0}\\'93\\'fa\\'96\\'7b}");
    EXPECT_EQ(ExtractHtmlFromRtf(rtf, 1252).mid(kStyleBlock.size()), QStringLiteral("&#26085;&#26412;"));
}

// The header names a code page that does not exist, one that is no number, or none. Each time CF
// must be read with the 1251 passed to the call and give 1055; Windows-1252 would give 207.
TEST(ExtractHtmlFromRtf, UnknownHeaderCodePageFallsBackToTheStoreCodePage)
{
    for (const char* header : {"\\ansicpg99999", "\\ansicpgxyz", ""}) {
        SCOPED_TRACE(header);
        const QString rtf =
            QStringLiteral("{\\rtf1\\ansi%1\\fromhtml1 {\\*\\htmltag0}\\'cf}").arg(QLatin1String(header));
        EXPECT_EQ(ExtractHtmlFromRtf(rtf, 1251).mid(kStyleBlock.size()), QStringLiteral("&#1055;"));
    }
}

TEST(ExtractHtmlFromRtf, OutlookStyleMessage)
{
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\fbidis \\deff0{\\fonttbl\r\n"
        "{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue1;\\red0\\green0\\blue255;}\r\n"
        "\\uc1\\pard\\plain\\deftab360 \\f0\\fs24 \r\n"
        "{\\*\\htmltag19 <html>}\r\n{\\*\\htmltag34 <head>}\r\n{\\*\\htmltag41 </head>}\r\n"
        "{\\*\\htmltag50 <body>}\\htmlrtf {\\htmlrtf0 \r\n"
        "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Gr\\'fc\\'dfe\r\n"
        "{\\*\\htmltag244 <o:p>}\\htmlrtf \\htmlrtf0 \\u8220?quoted\\u8221?\r\n"
        "{\\*\\htmltag72 </p>}\\htmlrtf \\par\r\n}\\htmlrtf0 \r\n"
        "{\\*\\htmltag58 </body>}\r\n{\\*\\htmltag27 </html>}}\r\n");
    EXPECT_EQ(ExtractHtmlFromRtf(rtf, 1252).mid(kStyleBlock.size()),
              QStringLiteral("<html><head></head><body><p>Gr&#252;&#223;e<o:p>&#8220;quoted&#8221;</p></body></html>"));
}

}  // namespace
}  // namespace body
