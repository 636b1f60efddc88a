/*
 * Turns a GDI character-set number into a Windows code page by searching a table assembled once
 * from two constant row lists. buildTable takes two built-in rows, the mail-and-news rows and the
 * two Macintosh rows, and copies country suffixes across by code page. CodePageOfCharset scans the
 * result in order, so the first Windows row wins, and the lowest code page serves character sets
 * that have no such row. Rows are picked by position and by text in their names, so editing either
 * list can change the results.
 */
#include "engine/body/charset_table.h"

#include <algorithm>

namespace body {
namespace {

// Constant form of TCharsetRec, with plain pointers so that both lists can be constexpr. An absent
// text is an empty string, not null: buildTable reads urlSuffix[0] without a null check.
struct Row {
    const char* name;
    const char* urlSuffix;
    int codePage;
    // Narrowed to 8 bits by toRec, so a value must lie in 0 to 255.
    int charSet;
    const char* mimeName;
    const char* gdiName;
};

// The rows Outlook's own charset map starts from. Two of them read wrong when
// they are the only source: charset 162 is Turkish (code page 1254), not Latin 3,
// and 178 and 186 are the Windows Arabic and Baltic code pages, not their ISO
// forms. The mail-and-news list below supplies the Windows rows for those.
constexpr Row kBuiltIn[] = {
    {"US ASCII", "", kDefaultCodePage, 0, "", "ANSI_CHARSET"},
    {"US ASCII", "", kDefaultCodePage, 0, "us-ascii", "ANSI_CHARSET"},
    {"Western Europe (ISO)", "", 28591, 0, "iso-8859-1", "ANSI_CHARSET"},
    {"Western Europe (Windows)", "", 1252, 0, "windows-1252", "ANSI_CHARSET"},
    {"Latin (3)", "", 28593, 162, "iso-8859-3", "TURKISH_CHARSET"},
    {"Latin (9)", "", 28605, 0, "iso-8859-15", "ANSI_CHARSET"},
    {"Thai", ".th", 874, 222, "iso-8859-11", "THAI_CHARSET"},
    {"Japanese (JIS)", ".jp", 50220, 128, "iso-2022-jp", "SHIFTJIS_CHARSET"},
    {"Japanese (EUC)", "", 51932, 128, "euc-jp", "SHIFTJIS_CHARSET"},
    {"Japanese (EUC)", "", 51932, 128, "x-euc-jp", "SHIFTJIS_CHARSET"},
    {"Japanese (Shift-JIS)", "", 932, 128, "shift-jis", "SHIFTJIS_CHARSET"},
    {"Japanese (Shift-JIS)", "", 932, 128, "x-shift-jis", "SHIFTJIS_CHARSET"},
    {"Chinese - Simplified (GB2312)", "", 936, 134, "gb2312", "GB2312_CHARSET"},
    {"Chinese - Simplified (HZ)", "", 52936, 134, "hz-gb-2312", "GB2312_CHARSET"},
    {"Chinese - Traditional (Big5)", ".cn", 950, 136, "big5", "CHINESEBIG5_CHARSET"},
    {"Chinese - Traditional (Big5)", "", 950, 136, "x-big5", "CHINESEBIG5_CHARSET"},
    {"Korean", ".kr", 949, 129, "iso-2022-kr", "HANGEUL_CHARSET"},
    {"Korean", "", 949, 129, "KS_C_5601-1987", "HANGEUL_CHARSET"},
    {"Korean (EUC)", "", 51949, 129, "euc-kr", "HANGEUL_CHARSET"},
    {"Korean (EUC)", "", 51949, 129, "x-euc-kr", "HANGEUL_CHARSET"},
    {"Central European (ISO)", "", 28592, 238, "iso-8859-2", "EASTEUROPE_CHARSET"},
    {"Central European (Windows)", "", 1250, 238, "windows-1250", "EASTEUROPE_CHARSET"},
    {"Russian (KOI8-R)", ".ru", 20878, 204, "koi8-r", "RUSSIAN_CHARSET"},
    {"Russian (KOI8-R)", "", 20878, 204, "x-koi8-r", "RUSSIAN_CHARSET"},
    {"Russian (KOI8)", "", 20866, 204, "koi8", "RUSSIAN_CHARSET"},
    {"Russian (KOI8)", "", 20866, 204, "x-koi8", "RUSSIAN_CHARSET"},
    {"Russian (ISO)", "", 28595, 204, "iso-8859-5", "RUSSIAN_CHARSET"},
    {"Russian (Windows)", "", 1251, 204, "windows-1251", "RUSSIAN_CHARSET"},
    {"Greek (ISO)", "", 28597, 161, "iso-8859-7", "GREEK_CHARSET"},
    {"Greek (Windows)", ".gr", 1253, 161, "windows-1253", "GREEK_CHARSET"},
    {"Turkish (ISO)", ".tr", 28599, 162, "iso-8859-9", "TURKISH_CHARSET"},
    {"Hebrew (Windows)", ".il", 1255, 177, "windows-1255", "HEBREW_CHARSET"},
    {"Hebrew (ISO)", "", 28598, 177, "iso-8859-8", "HEBREW_CHARSET"},
    {"Arabic (ISO)", "", 28596, 178, "iso-8859-6", "ARABIC_CHARSET"},
    {"Baltic (ISO)", "", 28594, 186, "iso-8859-4", "BALTIC_CHARSET"},
    {"Unicode (UTF-8)", "", 65001, 0, "utf-8", "ANSI_CHARSET"},
    {"Western European (Mac)", "", 10000, 77, "macintosh", "MAC_CHARSET"},
    {"Western European (Mac)", "", 10000, 77, "x-mac-roman", "MAC_CHARSET"},
};

// The mail-and-news code pages of Windows with the GDI character set of each,
// as the system's multi-language service lists them. These give every Windows
// character set its Windows code page.
constexpr Row kMailAndNews[] = {
    {"Arabic (Windows)", "", 1256, 178, "windows-1256", ""},
    {"Arabic (ISO)", "", 28596, 178, "iso-8859-6", ""},
    {"Baltic (Windows)", "", 1257, 186, "windows-1257", ""},
    {"Baltic (ISO)", "", 28594, 186, "iso-8859-4", ""},
    {"Central European (Windows)", "", 1250, 238, "windows-1250", ""},
    {"Central European (ISO)", "", 28592, 238, "iso-8859-2", ""},
    {"Chinese Simplified (GB2312)", "", 936, 134, "gb2312", ""},
    {"Chinese Simplified (HZ)", "", 52936, 134, "hz-gb-2312", ""},
    {"Chinese Simplified (GB18030)", "", 54936, 134, "GB18030", ""},
    {"Chinese Traditional (Big5)", "", 950, 136, "big5", ""},
    {"Cyrillic (Windows)", "", 1251, 204, "windows-1251", ""},
    {"Cyrillic (KOI8-R)", "", 20866, 204, "koi8-r", ""},
    {"Cyrillic (KOI8-U)", "", 21866, 204, "koi8-u", ""},
    {"Cyrillic (ISO)", "", 28595, 204, "iso-8859-5", ""},
    {"Greek (Windows)", "", 1253, 161, "windows-1253", ""},
    {"Greek (ISO)", "", 28597, 161, "iso-8859-7", ""},
    {"Hebrew (Windows)", "", 1255, 177, "windows-1255", ""},
    {"Hebrew (ISO-Logical)", "", 38598, 177, "iso-8859-8-i", ""},
    {"Hebrew (ISO-Visual)", "", 28598, 177, "iso-8859-8", ""},
    {"Japanese (JIS)", "", 50220, 128, "iso-2022-jp", ""},
    {"Japanese (EUC)", "", 51932, 128, "euc-jp", ""},
    {"Japanese (Shift-JIS)", "", 932, 128, "shift_jis", ""},
    {"Korean", "", 949, 129, "ks_c_5601-1987", ""},
    {"Korean (EUC)", "", 51949, 129, "euc-kr", ""},
    {"Korean (ISO)", "", 50225, 129, "iso-2022-kr", ""},
    {"Korean (Johab)", "", 1361, 130, "Johab", ""},
    {"Latin 3 (ISO)", "", 28593, 0, "iso-8859-3", ""},
    {"Latin 9 (ISO)", "", 28605, 0, "iso-8859-15", ""},
    {"Thai (Windows)", "", 874, 222, "windows-874", ""},
    {"Turkish (Windows)", "", 1254, 162, "windows-1254", ""},
    {"Turkish (ISO)", "", 28599, 162, "iso-8859-9", ""},
    {"Unicode (UTF-7)", "", 65000, 0, "utf-7", ""},
    {"Unicode (UTF-8)", "", 65001, 0, "utf-8", ""},
    {"US-ASCII", "", 20127, 0, "us-ascii", ""},
    {"Vietnamese (Windows)", "", 1258, 163, "windows-1258", ""},
    {"Western European (Windows)", "", 1252, 0, "Windows-1252", ""},
    {"Western European (ISO)", "", 28591, 0, "iso-8859-1", ""},
    {"OEM United States", "", 437, 255, "IBM437", ""},
    {"Symbol", "", 1252, 2, "", ""},
};

// The initialisers follow the member order of TCharsetRec, so reordering the fields there needs
// the same change here.
TCharsetRec toRec(const Row& row)
{
    return TCharsetRec{
        QString::fromLatin1(row.name), QString::fromLatin1(row.urlSuffix), row.codePage,
        std::uint8_t(row.charSet),     QString::fromLatin1(row.mimeName),  QString::fromLatin1(row.gdiName)};
}

QList<TCharsetRec> buildTable()
{
    // Positions 0 and 5 are the US ASCII row without a MIME name and the Latin (9) row. A row
    // inserted ahead of them in kBuiltIn would shift which ones are taken.
    QList<TCharsetRec> table{toRec(kBuiltIn[0]), toRec(kBuiltIn[5])};
    for (const Row& row : kMailAndNews) {
        TCharsetRec rec = toRec(row);
        rec.CharsetName.clear();
        table.append(rec);
    }
    for (TCharsetRec& rec : table) {
        if (!rec.URLSuffix.isEmpty())
            continue;
        // The suffix is matched on the code page alone, and the first built-in row that has one
        // wins: the 874 record gets .th and the 949 record gets .kr. A code page without a suffix
        // row, such as 1252, keeps an empty suffix.
        for (const Row& row : kBuiltIn)
            if (row.codePage == rec.CodePage && row.urlSuffix[0] != '\0') {
                rec.URLSuffix = QString::fromLatin1(row.urlSuffix);
                break;
            }
    }
    // Positions 36 and 37 are the macintosh and x-mac-roman rows, both code page 10000 and
    // character set 77. They come straight from kBuiltIn, so they keep their GDI constant name,
    // unlike the mail-and-news records.
    table.append(toRec(kBuiltIn[36]));
    table.append(toRec(kBuiltIn[37]));
    return table;
}

}  // namespace

const QList<TCharsetRec>& LoadCharsetTable()
{
    // Initialisation of a local static runs once even when several threads arrive together, and
    // the table is const afterwards, so callers can share the reference.
    static const QList<TCharsetRec> table = buildTable();
    return table;
}

// Character set 0 passes 20127 and 28605 before it reaches Western European (Windows) and returns
// 1252. Character set 128 has no Windows row, so 50220, 51932 and 932 leave 932. A number without
// any row, such as 1, gives the default.
std::int32_t CodePageOfCharset(std::uint8_t charSet)
{
    // 0 means that no row has matched yet, which works because no row has code page 0.
    std::int32_t smallest = 0;
    for (const TCharsetRec& rec : LoadCharsetTable()) {
        if (rec.CharSet != charSet)
            continue;
        // The name is lowered because the rows spell it with a capital W. Returning here makes a
        // Windows row win over a smaller code page seen earlier.
        if (rec.Name.toLower().contains(QLatin1String("(windows)")))
            return rec.CodePage;
        if (smallest == 0 || rec.CodePage < smallest)
            smallest = rec.CodePage;
    }
    return smallest ? smallest : kDefaultCodePage;
}

}  // namespace body
