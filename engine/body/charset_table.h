#pragma once
// The table of character sets that maps an RTF / GDI character-set number
// (\fcharsetN in an RTF font table) to a Windows code page.

#include <QList>
#include <QString>

#include <cstdint>

namespace body {

struct TCharsetRec {
    QString Name;       // description, e.g. "Western Europe (Windows)"
    QString URLSuffix;  // country domain suffix, e.g. ".jp"
    std::int32_t CodePage = 0;
    std::uint8_t CharSet = 0;  // GDI character-set number
    QString MIMECharsetName;
    QString CharsetName;  // name of the GDI constant
};

// The code page used where a character set has no row: US-ASCII.
inline constexpr int kDefaultCodePage = 20127;

// The working table: the mail-and-news code pages with their GDI character
// sets, then the Macintosh rows. Built on first use, kept for the process.
const QList<TCharsetRec>& LoadCharsetTable();

// The first "(Windows)" row of the character set, else its smallest code page,
// else kDefaultCodePage.
std::int32_t CodePageOfCharset(std::uint8_t charSet);

}  // namespace body
