/*
 * Checks the path from a charset's written name to decoded text: cleaning the raw name, mapping it
 * to a code page number, and decoding bytes with it. CharsetDecoder is tried in its lenient and
 * its strict form, and decodeCodePage() with a number nobody knows. The last test maps the
 * one-byte charset numbers of fonts to code pages.
 */
#include "engine/body/charset_table.h"
#include "engine/body/code_page.h"
#include "testing/qstring_print.h"

#include <gtest/gtest.h>

namespace body {
namespace {

// Case and the choice of hyphen or underscore make no difference, and a suffix such as ":1988" is
// ignored. A name that is unknown, empty or a prefix without its number gives 0. The result is not
// always the number in the name: iso-8859-11 maps to the Windows code page 874.
TEST(CodePageOfCharsetName, KnowsTheNamesMailersWrite)
{
    const struct {
        const char* name;
        int codePage;
    } cases[] = {
        {"shift_jis", 932},
        {"Shift-JIS", 932},
        {"euc-jp", 51932},
        {"gbk", 936},
        {"gb2312", 936},
        {"GB18030", 54936},
        {"ks_c_5601-1987", 949},
        {"euc-kr", 51949},
        {"us-ascii", 20127},
        {"Windows-1251", 1251},
        {"cp1252", 1252},
        {"x-cp1250", 1250},
        {"ibm866", 866},
        {"iso-8859-2", 28592},
        {"ISO_8859-5:1988", 28595},
        {"iso-8859-15", 28605},
        {"iso-8859-11", 874},
        {"koi8-r", 20866},
        {"koi8-u", 21866},
        {"utf-8", 65001},
        {"UTF8", 65001},
        {"x-mac-roman", 10000},
        {"big5", 950},
        {"iso-2022-jp", 50220},
        {"bogus", 0},
        {"", 0},
        {"windows-", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codePageOfCharsetName(QString::fromLatin1(c.name)), c.codePage);
    }
}

// The name ends at the first semicolon or line end, so in the last case the header line that
// follows does not become part of it.
TEST(CleanCharsetName, RemovesQuotesParametersAndLineEnds)
{
    const struct {
        const char* raw;
        const char* clean;
    } cases[] = {
        {"\"utf-8\"", "utf-8"},
        {"utf-8;", "utf-8"},
        {"utf-8\r\n", "utf-8"},
        {" 'koi8-r' ; format=flowed", "koi8-r"},
        {"windows-1251\r\nX-Other: 1", "windows-1251"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(cleanCharsetName(QString::fromLatin1(c.raw)), QString::fromLatin1(c.clean));
    }
}

// Well-formed input must give the same text from decode() and decodeStrict(). The rows cover
// single-byte, double-byte and UTF-8 input, a four-byte GB18030 sequence (81 30 81 30 is U+0080),
// and ISO-2022-JP, where escape sequences switch to the two-byte set and back to ASCII.
TEST(CharsetDecoder, DecodesEveryCommonMailCharset)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"windows-1251", QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral(u"Привет")},
        {"koi8-r", QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4"), QStringLiteral(u"Привет")},
        {"shift_jis", QByteArray("\x93\xfa\x96\x7b"), QStringLiteral(u"日本")},
        {"euc-jp", QByteArray("\xc6\xfc\xcb\xdc"), QStringLiteral(u"日本")},
        {"iso-2022-jp", QByteArray("\x1b$BF|K\\\x1b(B"), QStringLiteral(u"日本")},
        {"gb2312", QByteArray("\xd6\xd0\xce\xc4"), QStringLiteral(u"中文")},
        {"gb18030", QByteArray("\xd6\xd0\x81\x30\x81\x30"), QStringLiteral(u"中\u0080")},
        {"big5", QByteArray("\xa4\xa4\xa4\xe5"), QStringLiteral(u"中文")},
        {"ks_c_5601-1987", QByteArray("\xc7\xd1\xb1\xdb"), QStringLiteral(u"한글")},
        {"windows-1254", QByteArray("\xfd\xf0"), QStringLiteral(u"ığ")},
        {"windows-1252", QByteArray("caf\xe9 \x80"), QStringLiteral(u"café €")},
        {"utf-8", QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80"), QStringLiteral(u"café 😀")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoder = CharsetDecoder::forName(QString::fromLatin1(c.name));
        // Stops here when the name is unknown, since the lines below dereference the optional.
        ASSERT_TRUE(decoder.has_value());
        EXPECT_EQ(decoder->decode(c.bytes), c.text);
        EXPECT_EQ(decoder->decodeStrict(c.bytes), c.text);
    }
}

TEST(CharsetDecoder, DropsUndecodableBytesWithoutReplacement)
{
    const auto utf8 = CharsetDecoder::forCodePage(kUtf8CodePage);
    ASSERT_TRUE(utf8.has_value());
    // C3 opens a two-byte sequence, but "(" cannot continue it, so C3 alone is dropped and "("
    // stays. The literal is split before the "c", which would otherwise be read as a further digit
    // of the hex escape.
    EXPECT_EQ(utf8->decode(QByteArray("a\xc3(b\xff"
                                      "c")),
              QStringLiteral("a(bc"));
    // The strict form gives no text at all for the same kind of error, which lets a caller try
    // another charset.
    EXPECT_FALSE(utf8->decodeStrict(QByteArray("a\xc3(b")).has_value());
    const auto ascii = CharsetDecoder::forCodePage(20127);
    ASSERT_TRUE(ascii.has_value());
    // US-ASCII has no bytes above 7F, so E9 goes and its neighbours stay.
    EXPECT_EQ(ascii->decode(QByteArray("a\xe9z")), QStringLiteral("az"));
}

TEST(DecodeCodePage, UnknownCodePageFallsBackToWestern)
{
    // Makes sure the number used below really is unknown; otherwise the next check would not reach
    // the fallback.
    EXPECT_FALSE(isKnownCodePage(99999));
    EXPECT_EQ(decodeCodePage(QByteArray("caf\xe9"), 99999), QStringLiteral(u"café"));
    // Bytes Windows-1252 leaves undefined survive as C1 controls, so 8-bit
    // text such as RTF keeps every byte.
    EXPECT_EQ(decodeCodePage(QByteArray("\x81\x8d"), kWesternCodePage), QStringLiteral(u"\u0081\u008d"));
}

// 99 is a number without a code page of its own and must give the default.
TEST(CodePageOfCharset, GivesTheWindowsCodePageOfEachCharset)
{
    const struct {
        int charSet;
        int codePage;
    } cases[] = {
        {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
        {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
        {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437},  {99, kDefaultCodePage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet);
        EXPECT_EQ(CodePageOfCharset(std::uint8_t(c.charSet)), c.codePage);
    }
}

}  // namespace
}  // namespace body
