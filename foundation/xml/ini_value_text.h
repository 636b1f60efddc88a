#pragma once
// The text forms of rectangles and points in settings values. Rectangles
// are read with ParseRectText (foundation/format/value_format.h).

#include <QPoint>
#include <QRect>
#include <QString>

namespace foundation {

// "[Left,Top,Right,Bottom]" with the right and bottom edges (left + width,
// top + height), the form ParseRectText reads.
QString rectToText(const QRect& rect);
QString pointToText(const QPoint& point);
// x is the first word when "," and "[" separate words, y the second when ","
// and "]" do; a missing or bad coordinate keeps the fallback's.
QPoint pointFromText(const QString& text, const QPoint& fallback);

}  // namespace foundation
