#pragma once
// The text forms of rectangles and points in settings values.

#include <QPoint>
#include <QRect>
#include <QString>

namespace foundation {

// "[l,t,r,b]" of QRect's coordinates.
QString rectToText(const QRect& rect);
// Brackets are optional; up to four comma-separated integers (each trimmed
// and cut to ten characters) replace left, top, right and bottom in order; a
// field that is missing or not a number keeps the fallback's.
QRect rectFromText(const QString& text, const QRect& fallback);
QString pointToText(const QPoint& point);
// x is the first word when "," and "[" separate words, y the second when ","
// and "]" do; a missing or bad coordinate keeps the fallback's.
QPoint pointFromText(const QString& text, const QPoint& fallback);

}  // namespace foundation
