#include "foundation/xml/ini_value_text.h"

#include "foundation/xml/xml_text.h"

#include <QStringList>

namespace foundation {

QString rectToText(const QRect& rect)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    rect.getCoords(&left, &top, &right, &bottom);
    return QStringLiteral("[%1,%2,%3,%4]").arg(left).arg(top).arg(right).arg(bottom);
}

QRect rectFromText(const QString& text, const QRect& fallback)
{
    int coords[4];
    fallback.getCoords(&coords[0], &coords[1], &coords[2], &coords[3]);
    QString inner = trimControls(text);
    if (inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
        inner = inner.mid(1, inner.size() - 2);
    const QStringList fields = inner.split(QLatin1Char(','));
    for (int i = 0; i < 4 && i < fields.size(); ++i) {
        if (const std::optional<qint32> value = parseInteger(trimControls(fields[i]).left(10)))
            coords[i] = *value;
    }
    QRect rect;
    rect.setCoords(coords[0], coords[1], coords[2], coords[3]);
    return rect;
}

QString pointToText(const QPoint& point)
{
    return QStringLiteral("[%1,%2]").arg(point.x()).arg(point.y());
}

// The n-th (1-based) non-empty word of the text between delimiters.
static QString word(const QString& text, int n, const QString& delimiters)
{
    QStringList words;
    QString current;
    for (QChar c : text) {
        if (delimiters.contains(c)) {
            if (!current.isEmpty())
                words << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words << current;
    return words.value(n - 1);
}

QPoint pointFromText(const QString& text, const QPoint& fallback)
{
    const std::optional<qint32> x = parseInteger(word(text, 1, QStringLiteral(",[")));
    const std::optional<qint32> y = parseInteger(word(text, 2, QStringLiteral(",]")));
    return {x.value_or(fallback.x()), y.value_or(fallback.y())};
}

}  // namespace foundation
