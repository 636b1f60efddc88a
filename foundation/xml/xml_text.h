#pragma once
// Text rules shared by the XML reader, writer and node operations: entity
// escaping and decoding, trimming, the integer syntax of attribute values and
// the three ways names and values are compared.

#include <QString>
#include <QStringView>

#include <optional>

namespace foundation {

// The text with the double quote, "&", "<" and ">" written as entity
// references; everything else as it is. The text ends at its first NUL.
QString XMLEscape(QStringView text);

// The text with "&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;" and numeric
// references up to 127 replaced; anything else stays as written.
QString XMLDecode(QStringView text);

// A 32-bit integer written in decimal, or in hex after "$", "x", "X" or "0x";
// leading blanks and a sign are allowed, nothing may follow the digits. Hex
// values up to FFFFFFFF wrap into the negative range.
std::optional<qint32> parseInteger(QStringView text);

// Case-insensitive by Unicode simple case folding (names, keys).
bool sameText(QStringView a, QStringView b);
// IsSameText (ASCII letter case ignored) after each single "&" is removed from both (a doubled one leaves
// one), so "&Open" matches "open".
bool sameAsciiWithoutAmpersands(QStringView a, QStringView b);
QString withoutAmpersands(QStringView text);

}  // namespace foundation
