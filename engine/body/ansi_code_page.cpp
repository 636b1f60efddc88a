#include "engine/body/ansi_code_page.h"

#include "engine/body/code_page.h"

#include <array>

namespace body {
namespace {

// Primary language (the low 10 bits of a locale id) -> its ANSI code page,
// for languages whose every locale shares one.
struct LanguageCodePage {
    std::uint16_t language;
    int codePage;
};

// clang-format off
constexpr std::array kLanguageCodePages{
    // Arabic script
    LanguageCodePage{0x01, 1256}, LanguageCodePage{0x20, 1256}, LanguageCodePage{0x29, 1256},
    LanguageCodePage{0x8C, 1256}, LanguageCodePage{0x92, 1256},
    // Cyrillic
    LanguageCodePage{0x02, 1251}, LanguageCodePage{0x19, 1251}, LanguageCodePage{0x22, 1251},
    LanguageCodePage{0x23, 1251}, LanguageCodePage{0x28, 1251}, LanguageCodePage{0x2F, 1251},
    LanguageCodePage{0x3F, 1251}, LanguageCodePage{0x40, 1251}, LanguageCodePage{0x44, 1251},
    LanguageCodePage{0x50, 1251}, LanguageCodePage{0x6D, 1251}, LanguageCodePage{0x85, 1251},
    // Central European
    LanguageCodePage{0x05, 1250}, LanguageCodePage{0x0E, 1250}, LanguageCodePage{0x15, 1250},
    LanguageCodePage{0x18, 1250}, LanguageCodePage{0x1B, 1250}, LanguageCodePage{0x1C, 1250},
    LanguageCodePage{0x24, 1250}, LanguageCodePage{0x2E, 1250},
    // Greek, Turkish, Hebrew, Baltic, Vietnamese, Thai
    LanguageCodePage{0x08, 1253}, LanguageCodePage{0x1F, 1254}, LanguageCodePage{0x0D, 1255},
    LanguageCodePage{0x3D, 1255}, LanguageCodePage{0x25, 1257}, LanguageCodePage{0x26, 1257},
    LanguageCodePage{0x27, 1257}, LanguageCodePage{0x2A, 1258}, LanguageCodePage{0x1E, 874},
    LanguageCodePage{0x54, 874},
    // East Asian
    LanguageCodePage{0x11, 932}, LanguageCodePage{0x12, 949},
    // Western European and others written in Latin letters
    LanguageCodePage{0x03, 1252}, LanguageCodePage{0x06, 1252}, LanguageCodePage{0x07, 1252},
    LanguageCodePage{0x09, 1252}, LanguageCodePage{0x0A, 1252}, LanguageCodePage{0x0B, 1252},
    LanguageCodePage{0x0C, 1252}, LanguageCodePage{0x0F, 1252}, LanguageCodePage{0x10, 1252},
    LanguageCodePage{0x13, 1252}, LanguageCodePage{0x14, 1252}, LanguageCodePage{0x16, 1252},
    LanguageCodePage{0x1D, 1252}, LanguageCodePage{0x21, 1252}, LanguageCodePage{0x2D, 1252},
    LanguageCodePage{0x36, 1252}, LanguageCodePage{0x38, 1252}, LanguageCodePage{0x3E, 1252},
    LanguageCodePage{0x41, 1252}, LanguageCodePage{0x56, 1252}, LanguageCodePage{0x62, 1252},
};
// clang-format on

// Languages written in more than one script, told apart by the sub language
// (the high 6 bits): the full locale ids whose code page differs from the
// language's.
struct LocaleCodePage {
    std::uint32_t localeId;
    int codePage;
};

// clang-format off
constexpr std::array kLocaleCodePages{
    // Chinese: simplified in the PRC and Singapore, traditional elsewhere.
    LocaleCodePage{0x0804, 936},  LocaleCodePage{0x1004, 936},  LocaleCodePage{0x0404, 950},
    LocaleCodePage{0x0C04, 950},  LocaleCodePage{0x1404, 950},  LocaleCodePage{0x7C04, 950},
    // Serbian and Bosnian in Cyrillic; Croatian and the Latin forms are 1250.
    LocaleCodePage{0x0C1A, 1251}, LocaleCodePage{0x1C1A, 1251}, LocaleCodePage{0x201A, 1251},
    LocaleCodePage{0x281A, 1251}, LocaleCodePage{0x301A, 1251},
    // Azeri and Uzbek: Latin 1254, Cyrillic 1251.
    LocaleCodePage{0x042C, 1254}, LocaleCodePage{0x082C, 1251}, LocaleCodePage{0x0443, 1254},
    LocaleCodePage{0x0843, 1251},
};
// clang-format on

constexpr std::uint16_t kChinese = 0x04;
constexpr std::uint16_t kSerboCroatian = 0x1A;

struct FamilyCodePage {
    std::uint32_t codePage;
    int ansiCodePage;
};

// Internet and other code pages -> the ANSI code page of their script.
// clang-format off
constexpr std::array kFamilies{
    // Japanese: ISO-2022-JP, EUC-JP.
    FamilyCodePage{50220, 932}, FamilyCodePage{50221, 932}, FamilyCodePage{50222, 932},
    FamilyCodePage{51932, 932}, FamilyCodePage{20932, 932},
    // Korean: EUC-KR, ISO-2022-KR, Johab.
    FamilyCodePage{51949, 949}, FamilyCodePage{50225, 949}, FamilyCodePage{1361, 949},
    // Simplified Chinese: GB2312, HZ, GB18030, ISO-2022-CN; traditional: Big5.
    FamilyCodePage{20936, 936}, FamilyCodePage{51936, 936}, FamilyCodePage{52936, 936},
    FamilyCodePage{54936, 936}, FamilyCodePage{50227, 936}, FamilyCodePage{51950, 950},
    // Cyrillic: KOI8-R, KOI8-U, ISO-8859-5, DOS and Mac Cyrillic.
    FamilyCodePage{20866, 1251}, FamilyCodePage{20878, 1251}, FamilyCodePage{21866, 1251},
    FamilyCodePage{28595, 1251}, FamilyCodePage{866, 1251}, FamilyCodePage{855, 1251},
    FamilyCodePage{10007, 1251},
    // Western: ISO-8859-1 and -15, DOS and Mac Western.
    FamilyCodePage{28591, 1252}, FamilyCodePage{28605, 1252}, FamilyCodePage{437, 1252},
    FamilyCodePage{850, 1252}, FamilyCodePage{858, 1252}, FamilyCodePage{10000, 1252},
    // Central European, Turkish, Baltic, Greek, Hebrew, Arabic, Thai.
    FamilyCodePage{28592, 1250}, FamilyCodePage{852, 1250}, FamilyCodePage{10029, 1250},
    FamilyCodePage{28599, 1254}, FamilyCodePage{28593, 1254}, FamilyCodePage{857, 1254},
    FamilyCodePage{28594, 1257}, FamilyCodePage{28603, 1257}, FamilyCodePage{775, 1257},
    FamilyCodePage{28597, 1253}, FamilyCodePage{737, 1253}, FamilyCodePage{869, 1253},
    FamilyCodePage{28598, 1255}, FamilyCodePage{38598, 1255}, FamilyCodePage{862, 1255},
    FamilyCodePage{28596, 1256}, FamilyCodePage{708, 1256}, FamilyCodePage{720, 1256},
    FamilyCodePage{864, 1256}, FamilyCodePage{28601, 874},
};
// clang-format on

bool isAnsiCodePage(std::uint32_t codePage)
{
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           (codePage >= 1250 && codePage <= 1258);
}

// Windows-1252's 0x80-0x9F; the five bytes it leaves unassigned stand for
// the C1 controls of the same value, as Windows reads them.
// clang-format off
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

QString everyByteAsWindows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

}  // namespace

int ansiCodePageOfLocale(std::uint32_t localeId)
{
    for (const LocaleCodePage& entry : kLocaleCodePages)
        if (entry.localeId == localeId)
            return entry.codePage;
    const auto language = static_cast<std::uint16_t>(localeId & 0x3FF);
    if (language == kChinese)
        return 0;  // a sub language the table does not name
    if (language == kSerboCroatian)
        return 1250;
    for (const LanguageCodePage& entry : kLanguageCodePages)
        if (entry.language == language)
            return entry.codePage;
    return 0;
}

int ansiCodePageOfFamily(std::uint32_t codePage)
{
    if (isAnsiCodePage(codePage))
        return static_cast<int>(codePage);
    for (const FamilyCodePage& entry : kFamilies)
        if (entry.codePage == codePage)
            return entry.ansiCodePage;
    return 0;
}

int string8CodePage(const DeclaredCodePages& declared)
{
    // The message code page is what Outlook itself wrote the strings in;
    // UTF-16 and US-ASCII there say nothing about 8-bit bytes.
    if (const auto codePage = declared.messageCodePage) {
        if (const int family = ansiCodePageOfFamily(*codePage))
            return family;
        if (*codePage != 1200 && *codePage != 1201 && *codePage != 20127 && *codePage < 0x10000 &&
            isKnownCodePage(static_cast<int>(*codePage)))
            return static_cast<int>(*codePage);
    }
    if (declared.localeId)
        if (const int codePage = ansiCodePageOfLocale(*declared.localeId))
            return codePage;
    // The Internet code page is the mail's transfer character set (often one
    // of 7 bits, ISO-2022-JP): only its family is the 8-bit strings' code page.
    if (declared.internetCodePage)
        return ansiCodePageOfFamily(*declared.internetCodePage);
    return 0;
}

QString decodeString8(QByteArrayView bytes, int codePage)
{
    if (auto decoder = CharsetDecoder::forCodePage(codePage))
        if (std::optional<QString> text = decoder->decodeStrict(bytes))
            return *std::move(text);
    return everyByteAsWindows1252(bytes);
}

}  // namespace body
