/*
 * Runs small RTF documents through RtfToHtml and RtfToText and compares the results with the
 * expected HTML or plain text. The two large tables hold fragments that are appended to one shared
 * header, and bodyOf cuts the HTML down to its body before an exact comparison. Other tests pass
 * whole documents of their own: non-RTF input, truncated groups, lone surrogates and very deep
 * nesting. The last test also calls ExtractHtmlFromRtf on each cut of a sample.
 */
#include "engine/body/rtf_to_html.h"
#include "testing/qstring_print.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace body {
namespace {

// The outer group stays open, so a string appended to this must bring the closing brace. \fs20
// counts half points, hence the 10pt in the expected HTML, and Arial applies until a case resets
// it with \plain. The colour table starts with an empty entry, so \cf1 is red and \cf2 is
// 0,128,255, or #0080ff.
const char* const kRtfHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 "
    "Cyr Font;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
    "{\\*\\generator Riched20 10.0;}{\\info{\\author Someone}}\\viewkind4\\uc1\\pard\\f0\\fs20 ";

QString bodyOf(const QString& html)
{
    const qsizetype start = html.indexOf(QLatin1String("<body>"));
    const qsizetype end = html.indexOf(QLatin1String("</body>"));
    // The 6 is the length of the opening body tag. If either tag is missing the result is a null
    // string, which fails against a non-empty expectation.
    return start < 0 || end < 0 ? QString() : html.mid(start + 6, end - start - 6).trimmed();
}

TEST(RtfToHtml, RendersTextAndFormatting)
{
    const struct {
        const char* rtf;
        const char* html;
    } cases[] = {
        {"Hello\\par World\\par}",
         "<p><span style=\"font-family: 'Arial'; font-size: 10pt\">Hello</span></p>\r\n"
         "<p><span style=\"font-family: 'Arial'; font-size: 10pt\">World</span></p>"},
        {"\\plain a\\line b\\par\\par c}", "<p>a<br>b</p>\r\n<p>&nbsp;</p>\r\n<p>c</p>"},
        {"\\plain {\\b bold}{\\i italic}{\\ul under\\ulnone  not}\\b0  x}",
         "<p><span style=\"font-weight: bold\">bold</span><span style=\"font-style: italic\">italic</span>"
         "<span style=\"text-decoration: underline\">under</span> not x</p>"},
        {"\\plain {\\cf1 red}{\\cf2 blue}}",
         "<p><span style=\"color: #ff0000\">red</span><span style=\"color: #0080ff\">blue</span></p>"},
        {"\\plain a < b & \"c\"}", "<p>a &lt; b &amp; &quot;c&quot;</p>"},
        {"\\plain caf\\'e9 \\u8364? \\u-10179?\\u-8704? {\\f1 \\plain\\f1 \\'cf}}",
         "<p>caf&#233; &#8364; &#128512; <span style=\"font-family: 'Cyr Font'\">&#1055;</span></p>"},
        {"\\plain \\{x\\}\\\\ \\~\\endash\\emdash\\lquote\\rquote}", "<p>{x}\\ &#160;&#8211;&#8212;&#8216;&#8217;</p>"},
        {"\\plain two  spaces\\tab tab}", "<p>two &nbsp;spaces&nbsp;&nbsp;&nbsp; tab</p>"},
        {"\\plain {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/?a=1&b=2\"}}{\\fldrslt{\\ul\\cf1 "
         "link}}} after}",
         "<p><a href=\"http://example.com/?a=1&amp;b=2\"><span style=\"text-decoration: underline; color: "
         "#ff0000\">link</span></a> after</p>"},
        {"\\plain {\\field{\\*\\fldinst HYPERLINK \"mailto:a@b.c\"}{\\fldrslt }}}",
         "<p><a href=\"mailto:a@b.c\">mailto:a@b.c</a></p>"},
        {"\\plain {\\pict\\pngblip 89504e47}{\\*\\unknowndest hidden}{\\object x}seen}", "<p>seen</p>"},
        {"\\plain\\uc0\\u26085\\u26412 !}", "<p>&#26085;&#26412;!</p>"},
        {"\\plain\\uc2\\u26085\\'93\\'fa!}", "<p>&#26085;!</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        const QString html = RtfToHtml(QString::fromLatin1(kRtfHeader) + QString::fromLatin1(c.rtf), 1252);
        EXPECT_EQ(bodyOf(html), QString::fromLatin1(c.html));
        EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]"))));
    }
}

// What goes into an attribute (a link's target, a font's name) is ASCII as
// the text is: every other character a numeric reference.
TEST(RtfToHtml, AttributesHoldOnlyAscii)
{
    // The raw byte e9 becomes U+00E9, which is 233. In the font name, c0 and f0 are 1040 and 1088
    // in code page 1251; the 1252 passed to the call would give 192 and 240 instead.
    const struct {
        const char* rtf;  // Latin-1
        const char* attribute;
    } cases[] = {
        {"{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"http://example.com/caf\xe9\"}{\\fldrslt x}}}",
         "href=\"http://example.com/caf&#233;\""},
        {"{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\\u8364?\"}{\\fldrslt x}}}",
         "href=\"http://example.com/&#8364;\""},
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 \\'c0\\'f0;}}\\f0 x\\par}",
         "font-family: '&#1040;&#1088;'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        const QString html = RtfToHtml(QString::fromLatin1(c.rtf), 1252);
        EXPECT_TRUE(html.contains(QLatin1String(c.attribute))) << html.toStdString();
        EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]")))) << html.toStdString();
    }
}

// The text alone: what the HTML shows, with no markup and nothing escaped.
TEST(RtfToText, GivesTheTextARendererShowsWithoutMarkup)
{
    // A \par gives CR LF even at the very end, while text that ends without one gets no break
    // added.
    const struct {
        const char* rtf;
        const char16_t* text;
    } cases[] = {
        {"Hello\\par World\\par}", u"Hello\r\nWorld\r\n"},
        {"\\plain a\\line b\\par\\par c}", u"a\r\nb\r\n\r\nc"},
        {"\\plain {\\b bold} a < b & \"c\"\\tab d}", u"bold a < b & \"c\"\td"},
        {"\\plain caf\\'e9 \\u8364? \\u-10179?\\u-8704? {\\f1 \\plain\\f1 \\'cf}}",
         u"caf\u00E9 \u20AC \U0001F600 \u041F"},
        {"\\plain {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\"}}{\\fldrslt{\\ul link}}} after}",
         u"link after"},
        {"\\plain {\\field{\\*\\fldinst HYPERLINK \"mailto:a@b.c\"}{\\fldrslt }}}", u"mailto:a@b.c"},
        {"\\plain {\\pict\\pngblip 89504e47}{\\*\\unknowndest hidden}seen}", u"seen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RtfToText(QString::fromLatin1(kRtfHeader) + QString::fromLatin1(c.rtf), 1252),
                  QString::fromUtf16(c.text));
    }
    EXPECT_EQ(RtfToText(QStringLiteral("<html>not RTF</html>"), 1252), QString());
}

TEST(RtfToHtml, NotRtfGivesNothing)
{
    EXPECT_TRUE(RtfToHtml(QStringLiteral("plain text"), 1252).isEmpty());
    EXPECT_TRUE(RtfToHtml(QString(), 1252).isEmpty());
}

TEST(RtfToHtml, TruncatedRtfKeepsItsText)
{
    // The input stops inside a hex escape with two groups open. Just the text before it is
    // checked, so the result for the half escape is left open.
    const QString html = RtfToHtml(QStringLiteral("{\\rtf1\\ansi{\\b bold text \\'e"), 1252);
    EXPECT_TRUE(html.contains(QLatin1String("bold text"))) << html.toStdString();
}

TEST(RtfToHtml, FallbackCodePageDecodesEscapesWithoutHeaderCodePage)
{
    // With no \ansicpg and no font table the argument decides: cf and f0 are 1055 and 1088 in
    // 1251, but would be 207 and 240 in 1252.
    const QString html = RtfToHtml(QStringLiteral("{\\rtf1\\ansi \\'cf\\'f0}"), 1251);
    EXPECT_EQ(bodyOf(html), QStringLiteral("<p>&#1055;&#1088;</p>"));
}

}  // namespace
}  // namespace body

namespace body {
namespace {

TEST(RtfToHtml, LoneSurrogatesKeepTheirReference)
{
    const QString html = RtfToHtml(
        QStringLiteral("{\\rtf1\\ansi\\uc0 a\\u-10179 b\\u-8704 c\\u-10179\\u-8704 d\\u-10179}"), 1252);
    EXPECT_TRUE(html.contains(QLatin1String("a&#55357;b&#56832;c&#128512;d&#55357;"))) << html.toStdString();
}

}  // namespace
}  // namespace body

#include "engine/body/rtf_html_extract.h"

namespace body {
namespace {

// Every cut of a rich document, and hostile nesting, read without fault (the
// sanitizers watch) and keep the text read so far.
TEST(RtfReaders, CutAndHostileInputIsSafe)
{
    const QString sample = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fcharset128 G;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\\uc1\\pard\\f0\\fs20 {\\*\\htmltag84 <p>}\\htmlrtf {\\htmlrtf0 "
        "caf\\'e9 \\u8364?\\u-10179?\\u-8704?{\\*\\mhtmltag84 <a>}{\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt "
        "link}}\\par\\pard\\tab\\line\\bin3 abc\\'8\\htmlrtf{\\f1\\htmlrtf0 \\'93\\'fa\\uc2\\u1\\'\\'}}");
    // The bound is inclusive, so the cuts run from the empty string to the whole sample.
    for (qsizetype n = 0; n <= sample.size(); ++n) {
        const QString cut = sample.left(n);
        (void)RtfToHtml(cut, 1252);
        (void)RtfToText(cut, 1252);
        (void)ExtractHtmlFromRtf(cut, 1252);
    }
    // A reader that recursed once per group could run out of stack at 100000 levels. The two words
    // show that the deepest text is kept and that reading goes on after the groups close.
    const QString deep = QStringLiteral("{\\rtf1 ") + QString(100000, u'{') + QStringLiteral("deep") +
                         QString(100000, u'}') + QStringLiteral("after}");
    const QString html = RtfToHtml(deep, 1252);
    EXPECT_TRUE(html.contains(QLatin1String("deep")));
    EXPECT_TRUE(html.contains(QLatin1String("after")));
}

}  // namespace
}  // namespace body
