/*
 * Checks how a code page is chosen for the 8-bit strings of a message and how their bytes become
 * text with it. The first table feeds declared code pages to string8CodePage(), and the second
 * feeds bytes and a code page to decodeString8(). Both run in a loop under SCOPED_TRACE, so that a
 * failure names its case.
 */
#include "engine/body/ansi_code_page.h"
#include "testing/qstring_print.h"

#include <gtest/gtest.h>

namespace body {
namespace {

// Stands for a property the message does not have. The three values of a case go by position:
// message code page, locale, Internet code page.
constexpr std::optional<std::uint32_t> none = std::nullopt;

// A value that does not tell what 8-bit bytes are is passed over, not taken as an answer: 20127 as
// message code page leaves the choice to locale 1041, which gives 932. The US English case shows
// the order of the last two, as 1252 wins over the 932 that 50220 gives alone. An expected 0 means
// that no declaration settles it.
TEST(String8CodePage, FollowsTheMessageCodePageThenTheLocaleThenTheInternetCodePage)
{
    const struct {
        const char* what;
        DeclaredCodePages declared;
        int codePage;
    } cases[] = {
        {"message code page", {1251u, 1041u, 50220u}, 1251},
        {"Japanese locale, ISO-2022-JP mail", {none, 1041u, 50220u}, 932},
        {"simplified Chinese locale", {none, 2052u, none}, 936},
        {"Korean locale", {none, 1042u, none}, 949},
        {"traditional Chinese locale", {none, 1028u, none}, 950},
        {"Hong Kong Chinese locale", {none, 3076u, none}, 950},
        {"Russian locale", {none, 1049u, none}, 1251},
        {"Greek locale", {none, 1032u, none}, 1253},
        {"Hebrew locale", {none, 1037u, none}, 1255},
        {"Arabic locale", {none, 1025u, none}, 1256},
        {"Thai locale", {none, 1054u, none}, 874},
        {"Vietnamese locale", {none, 1066u, none}, 1258},
        {"Polish locale", {none, 1045u, none}, 1250},
        {"Serbian Cyrillic locale", {none, 3098u, none}, 1251},
        {"Croatian locale", {none, 1050u, none}, 1250},
        {"US English locale", {none, 1033u, 50220u}, 1252},
        {"unknown locale, ISO-2022-JP", {none, 0x7Fu, 50220u}, 932},
        {"ISO-2022-JP alone", {none, none, 50220u}, 932},
        {"EUC-JP", {none, none, 51932u}, 932},
        {"EUC-KR", {none, none, 51949u}, 949},
        {"KOI8-R", {none, none, 20866u}, 1251},
        {"ISO-8859-5", {none, none, 28595u}, 1251},
        {"GB2312", {none, none, 20936u}, 936},
        {"an ANSI Internet code page", {none, none, 1253u}, 1253},
        // Neither says what 8-bit bytes are.
        {"US-ASCII mail", {none, none, 20127u}, 0},
        {"UTF-8 mail", {none, none, 65001u}, 0},
        {"UTF-16 message code page", {1200u, none, none}, 0},
        {"US-ASCII message code page, Japanese locale", {20127u, 1041u, none}, 932},
        {"message code page of a 7-bit Japanese form", {50220u, none, none}, 932},
        {"nothing", {none, none, none}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(string8CodePage(c.declared), c.codePage);
    }
}

// Valid bytes follow the given code page: 83 43 is the one character U+30A4 in 932. Where the
// bytes do not fit it, the whole string is expected as Windows-1252, so the same pair under 50220
// gives U+0192 and a plain C. No case may lose a byte or gain a replacement character.
TEST(DecodeString8, DropsNoByte)
{
    const struct {
        const char* what;
        QByteArray bytes;
        int codePage;
        QString text;
    } cases[] = {
        {"Shift-JIS", QByteArray("Mr. \x83\x43\x83\x4F\x83\x55\x83\x93\x83\x76\x83\x8B"), 932,
         QStringLiteral("Mr. \u30A4\u30B0\u30B6\u30F3\u30D7\u30EB")},
        {"Windows-1251", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), 1251,
         QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")},
        // A lead byte with no trail byte is no Shift-JIS: every byte is kept, as Windows-1252.
        {"broken Shift-JIS", QByteArray("ab\x83"), 932, QStringLiteral("ab\u0192")},
        {"bytes Windows-1252 leaves unassigned", QByteArray("\x81\x8D\x8F\x90\x9D\x80"), 1252,
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D\u20AC")},
        {"ISO-2022-JP cannot hold 8-bit bytes", QByteArray("A\x83\x43"), 50220, QStringLiteral("A\u0192C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeString8(c.bytes, c.codePage), c.text);
    }
}

}  // namespace
}  // namespace body
