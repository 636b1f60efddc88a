/*
 * Checks how an HTML body stored as bytes becomes pure ASCII HTML, with numeric references for the
 * other characters. Each DecodeHtmlBody() test supplies some of the possible sources of a charset,
 * from the HTML's own declaration through the hints to plain detection, and picks bytes that read
 * differently under the wrong one. Smaller tests cover DecodeCharset() and HtmlEncodeNonAscii(),
 * and the detection test at the end builds its expected value with the latter.
 */
#include "engine/body/html_body_decode.h"
#include "engine/body/numeric_references.h"
#include "testing/qstring_print.h"

#include <QStringEncoder>

#include <string>

#include <gtest/gtest.h>

namespace body {
namespace {

// The text goes in as raw bytes, so its encoding is whatever the case claims in its meta tag.
QByteArray page(const char* meta, const QByteArray& text)
{
    return QByteArray("<html><head>") + meta + "</head><body>" + text + "</body></html>";
}

// The twin of page() for the result: the declaration is expected unchanged, although the output no
// longer depends on it.
QString expectedPage(const char* meta, const char* text)
{
    return QStringLiteral("<html><head>%1</head><body>%2</body></html>").arg(QLatin1String(meta), QLatin1String(text));
}

// No hints are given, so the declaration alone decides. A stray C3 in UTF-8 is dropped without a
// replacement, and the four bytes F0 9F 98 80 become one reference, 128512, not one for each half
// of the surrogate pair.
TEST(DecodeHtmlBody, UsesTheCharsetOfTheHtml)
{
    const struct {
        const char* meta;
        QByteArray text;
        const char* html;
    } cases[] = {
        {"<meta charset=\"utf-8\">", "caf\xc3\xa9", "caf&#233;"},
        {"<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">", "\xcf\xf0", "&#1055;&#1088;"},
        {"<meta content=\"text/html; charset=gb2312\">", "\xd6\xd0", "&#20013;"},
        {"<meta content=\"text/html; charset=Shift_JIS\">", "\x93\xfa", "&#26085;"},
        {"<meta content=\"text/html; charset=ks_c_5601-1987\">", "\xc7\xd1", "&#54620;"},
        {"<meta charset=\"utf-8\">", "a\xc3(b", "a(b"},
        {"<meta charset=\"utf-8\">", "\xf0\x9f\x98\x80", "&#128512;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta);
        EXPECT_EQ(DecodeHtmlBody(page(c.meta, c.text), HtmlCharsetHints{}), expectedPage(c.meta, c.html));
    }
}

// CF is U+041F, decimal 1055, in 1251. In Windows-1252 it would be 207, so the result shows that
// the hint was used.
TEST(DecodeHtmlBody, UnknownCharsetNameFallsBackToTheStoreCodePage)
{
    HtmlCharsetHints hints;
    hints.fallbackCodePage = 1251;
    EXPECT_EQ(DecodeHtmlBody(page("<meta charset=x-unknown>", "\xcf"), hints),
              expectedPage("<meta charset=x-unknown>", "&#1055;"));
}

// All three hints disagree about CF: 1251 makes it 1055, KOI8-R 1086 and 1253 927. Only the
// Internet code page can give the expected value.
TEST(DecodeHtmlBody, InternetCodePageComesBeforeHeadersAndRtf)
{
    HtmlCharsetHints hints;
    hints.internetCodePage = 1251;
    hints.transportHeaders = QStringLiteral("Content-Type: text/html; charset=koi8-r\r\n");
    hints.rtf = "{\\rtf1\\ansi\\ansicpg1253 x}";
    EXPECT_EQ(DecodeHtmlBody("<p>\xcf</p>", hints), QStringLiteral("<p>&#1055;</p>"));
}

// In little-endian UTF-16 the "<" is 3C 00, so treating the body as a zero-terminated string would
// leave a single character.
TEST(DecodeHtmlBody, UtfSixteenBodyIsNotCutAtItsFirstZeroByte)
{
    HtmlCharsetHints hints;
    hints.internetCodePage = 1200;
    const QString text = QStringLiteral(u"<p>é</p>");
    // The length is in bytes, two for each UTF-16 unit. The units are taken in the machine's own
    // order, which is that of code page 1200 on a little-endian machine.
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(DecodeHtmlBody(bytes, hints), QStringLiteral("<p>&#233;</p>"));
}

// F0 is 1055 in KOI8-R but 240 in Windows-1252. The cases put the name in quotes, before a stray
// parameter, on a folded line and bare. In the last one no charset parameter exists, and the name
// comes from the encoded word in the subject.
TEST(DecodeHtmlBody, HeaderCharsetIsCleaned)
{
    const struct {
        const char* headers;
        const char* html;
    } cases[] = {
        {"Subject: x\r\nContent-Type: text/html; charset=\"koi8-r\"\r\nX: y\r\n", "&#1055;"},
        {"Content-Type: text/html; charset=\"koi8-r\" format=flowed\r\n", "&#1055;"},
        {"Content-Type: text/html;\r\n\tcharset=koi8-r;\r\n", "&#1055;"},
        {"Content-Type: text/html; charset=koi8-r\r\n", "&#1055;"},
        {"Subject: =?KOI8-R?B?8A==?=\r\nContent-Type: multipart/alternative\r\n", "&#1055;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        HtmlCharsetHints hints;
        hints.transportHeaders = QString::fromLatin1(c.headers);
        EXPECT_EQ(DecodeHtmlBody("<p>\xf0</p>", hints), QStringLiteral("<p>%1</p>").arg(QLatin1String(c.html)));
    }
}

// With no other hint set, the number after \ansicpg decides; it ends at the backslash of the next
// control word.
TEST(DecodeHtmlBody, RtfCodePageNamesTheCharset)
{
    HtmlCharsetHints hints;
    hints.rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0 x}";
    EXPECT_EQ(DecodeHtmlBody("<p>\xcf</p>", hints), QStringLiteral("<p>&#1055;</p>"));
}

// Neither body gives a charset that is looked up. The first is valid UTF-8, in which C3 BC is one
// character, 252; as Windows-1252 it would be two. The second cannot be UTF-8, because FC never
// occurs there, and has to come out as the same German text.
TEST(DecodeHtmlBody, DetectionPrefersUtf8OverWestern)
{
    // Capitals: the HTML's own declaration is looked up case-sensitively.
    const QByteArray utf8 =
        "<HTML><META CHARSET=UTF-8><BODY>Gr\xc3\xbc\xc3\x9f"
        "e aus M\xc3\xbcnchen, "
        "sch\xc3\xb6ne Gr\xc3\xbc\xc3\x9f"
        "e</BODY></HTML>";
    EXPECT_EQ(DecodeHtmlBody(utf8, HtmlCharsetHints{}),
              QStringLiteral("<HTML><META CHARSET=UTF-8><BODY>Gr&#252;&#223;e aus M&#252;nchen, "
                             "sch&#246;ne Gr&#252;&#223;e</BODY></HTML>"));
    const QByteArray western =
        "<html><body>Gr\xfc\xdf"
        "e aus M\xfcnchen, sch\xf6ne Gr\xfc\xdf"
        "e</body></html>";
    EXPECT_EQ(
        DecodeHtmlBody(western, HtmlCharsetHints{}),
        QStringLiteral("<html><body>Gr&#252;&#223;e aus M&#252;nchen, sch&#246;ne Gr&#252;&#223;e</body></html>"));
}

// The result here is the characters themselves, not references. D6 D0 would be two letters in the
// fallback 1252, so one Chinese character shows that the name wins.
TEST(DecodeCharset, EmptyNameUsesTheFallbackCodePage)
{
    EXPECT_EQ(DecodeCharset("\xcf", u"", 1251), QStringLiteral(u"П"));
    EXPECT_EQ(DecodeCharset("\xd6\xd0", u"GB2312", 1252), QStringLiteral(u"中"));
}

}  // namespace
}  // namespace body

namespace body {
namespace {

// Runs of ASCII are kept as they are wherever they stand: at either end,
// between references, or empty between two references.
TEST(HtmlEncodeNonAscii, KeepsAsciiRunsAndReferencesTheRest)
{
    // A surrogate pair joins into one code point, while a lone half is written with its own value:
    // D83D is 55357.
    const struct {
        std::u16string text;
        const char* encoded;
    } cases[] = {
        {u"", ""},
        {u"plain <b>text</b>", "plain <b>text</b>"},
        {u"\u00e9t\u00e9", "&#233;t&#233;"},
        {u"a\u00e9\u00e8b", "a&#233;&#232;b"},
        {u"\U0001F600!", "&#128512;!"},
        {u"x\xd83d", "x&#55357;"},  // a lone high surrogate at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(HtmlEncodeNonAscii(QString::fromStdU16String(c.text)), QString::fromLatin1(c.encoded));
    }
}

// There is no declaration and no hint, so the bytes are the only clue. The same Russian text is
// tried in two encodings that both give letters to the same high bytes: CF is U+041F in
// windows-1251 and U+043E in KOI8-R. A wrong guess would therefore yield other letters and no
// decoding error, and only the comparison with the whole text finds it.
TEST(DecodeHtmlBody, DetectsAnUndeclaredCharset)
{
    const QString russian = QStringLiteral(
        u"Добрый день! Высылаем вам отчёт за прошлый месяц. Пожалуйста, проверьте цифры и "
        u"сообщите нам, если что-то не так. С уважением, бухгалтерия.");
    const QString japanese = QStringLiteral(
        u"いつもお世話になっております。先日お送りした資料について、ご確認いただけましたでしょうか。"
        u"よろしくお願いいたします。");
    const struct {
        const char* codec;
        QString text;
    } cases[] = {{"windows-1251", russian}, {"KOI8-R", russian}, {"Shift_JIS", japanese}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        // These charsets are outside the encodings QStringConverter has built in, so the encoder
        // needs a Qt with ICU support.
        QStringEncoder encoder(c.codec);
        const QByteArray html = "<html><body><p>" + QByteArray(encoder.encode(c.text)) + "</p></body></html>";
        // The markup is ASCII in each of these encodings, so only the text between the tags needs
        // encoding.
        EXPECT_EQ(DecodeHtmlBody(html, HtmlCharsetHints{}), QStringLiteral("<html><body><p>") +
                                                                HtmlEncodeNonAscii(c.text) +
                                                                QStringLiteral("</p></body></html>"));
    }
}

}  // namespace
}  // namespace body
