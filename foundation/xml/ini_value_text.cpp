/*
 * Writes rectangles and points as bracketed lists of numbers and reads points back, taking the
 * fallback separately for each coordinate that cannot be parsed.
 */
#include "foundation/xml/ini_value_text.h"

#include "foundation/format/value_format.h"
#include "foundation/strings/word_utils.h"
#include "foundation/xml/xml_text.h"

namespace foundation {

QString rectToText(const QRect& rect)
{
    // QRect::right() is left + width - 1, so the edges are computed from the size instead.
    return QStringLiteral("[%1,%2,%3,%4]")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + RectWidth(rect))
        .arg(rect.top() + RectHeight(rect));
}

QString pointToText(const QPoint& point)
{
    return QStringLiteral("[%1,%2]").arg(point.x()).arg(point.y());
}

QPoint pointFromText(const QString& text, const QPoint& fallback)
{
    // With the fallback (1,2), "[7,bad]" gives (7,2).
    const std::optional<qint32> x = parseInteger(ExtractWord(1, text, {u',', u'['}));
    const std::optional<qint32> y = parseInteger(ExtractWord(2, text, {u',', u']'}));
    return {x.value_or(fallback.x()), y.value_or(fallback.y())};
}

}  // namespace foundation
