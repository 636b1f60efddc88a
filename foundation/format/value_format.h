#pragma once
// Small stateless conversions between values and the texts users and settings
// files hold: sizes, rectangles, Booleans, padded numbers, quoted texts.

#include <QRect>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace foundation {

// Right - Left and Bottom - Top of a rectangle given by its edges (a QRect's
// right() is one less than the edge, so these are width() and height()).
int RectWidth(const QRect& rect);
int RectHeight(const QRect& rect);
// Moves the rectangle by (dx, dy); grows it by dx left and right and by dy top
// and bottom (negative values shrink it).
void OffsetRectBy(QRect& rect, int dx, int dy);
void InflateRectBy(QRect& rect, int dx, int dy);

// A size for the user: plain bytes with thousands separators, else KB, MB or
// GB with two decimals, in the default locale. With switchAtOne the unit
// changes at 1 of the next unit, otherwise at 1024 of it.
QString FormatFileSize(std::int64_t size, bool switchAtOne);

// The settings store's rectangle text "[Left,Top,Right,Bottom]" (brackets
// optional); a field that is missing or not a number keeps the default's.
QRect ParseRectText(QStringView text, const QRect& defaultRect);

// True for "1" and for "true" in any letter case; blanks are not trimmed.
bool TextToBool(QStringView text);

// A text that begins with the quote: the part up to the closing quote, with
// doubled quotes made single; any other text unchanged.
QString ExtractQuoted(QStringView text, QChar quote);

// The text without any of the given 8-bit characters.
QString StripChars(QStringView text, QStringView chars);

// The decimal text of value, padded with leading zeros to width.
QString IntToStrZero(std::int64_t value, int width);

}  // namespace foundation
