#pragma once
// The Windows ANSI code page 8-bit strings were written in, found from what an
// item or a store declares, and decoding such strings without losing a byte.
// Outlook writes 8-bit strings in the ANSI code page of the machine; an item
// that does not name that code page usually names its locale or the
// character set its mail came in, and each of those points to it.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace body {

// PidTagMessageLocaleId: the locale the item was written in.
inline constexpr std::uint16_t kMessageLocaleIdTag = 0x3FF1;

// The ANSI code page of a Windows locale id (1041 -> 932, 1049 -> 1251); 0
// when the locale is not known.
int ansiCodePageOfLocale(std::uint32_t localeId);

// The ANSI code page of the family a code page belongs to: itself for an ANSI
// code page, 932 for ISO-2022-JP and EUC-JP, 1251 for KOI8-R and
// ISO-8859-5...; 0 for one that names no family (US-ASCII, UTF-8, UTF-16).
int ansiCodePageOfFamily(std::uint32_t codePage);

// What an item declares about its 8-bit strings; each value as stored.
struct DeclaredCodePages {
    std::optional<std::uint32_t> messageCodePage;   // PidTagMessageCodepage
    std::optional<std::uint32_t> localeId;          // PidTagMessageLocaleId
    std::optional<std::uint32_t> internetCodePage;  // PidTagInternetCodepage
};

// The code page the item's 8-bit strings are in: its message code page, else
// the ANSI code page of its locale, else the family of its Internet code
// page; 0 when none of them tells.
int string8CodePage(const DeclaredCodePages& declared);

// 8-bit string bytes in a code page. A byte sequence the code page lacks does
// not drop bytes: the whole string is then read as Windows-1252 with its five
// unassigned bytes as the C1 controls Windows gives them.
QString decodeString8(QByteArrayView bytes, int codePage);

}  // namespace body
