/*
 * Converts sizes, rectangles, Booleans, quoted texts and numbers to or from text, each function
 * working from its arguments alone except that FormatFileSize() also uses the default locale. Bad
 * input raises no error: the parsers fall back to a default, to false or to the text as given.
 */
#include "foundation/format/value_format.h"

#include <QLocale>

namespace foundation {

int RectWidth(const QRect& rect)
{
    return rect.width();
}
int RectHeight(const QRect& rect)
{
    return rect.height();
}

void OffsetRectBy(QRect& rect, int dx, int dy)
{
    rect.translate(dx, dy);
}

void InflateRectBy(QRect& rect, int dx, int dy)
{
    rect.adjust(-dx, -dy, dx, dy);
}

QString FormatFileSize(std::int64_t size, bool switchAtOne)
{
    const QLocale locale;
    constexpr double kKilo = 1024.0;
    // The scale moves every threshold at once. 1536 bytes give "1.50 KB" with switchAtOne in an
    // English locale; without it they stay plain bytes, and KB begins at 1048576 bytes, shown as
    // 1024 KB.
    const double scale = switchAtOne ? 1.0 : kKilo;
    const double value = double(size);
    if (value < kKilo * scale)
        return locale.toString(qlonglong(size));
    if (value < kKilo * kKilo * scale)
        return locale.toString(value / kKilo, 'f', 2) + QStringLiteral(" KB");
    if (value < kKilo * kKilo * kKilo * scale)
        return locale.toString(value / (kKilo * kKilo), 'f', 2) + QStringLiteral(" MB");
    return locale.toString(value / (kKilo * kKilo * kKilo), 'f', 2) + QStringLiteral(" GB");
}

QRect ParseRectText(QStringView text, const QRect& defaultRect)
{
    QStringView body = text;
    if (body.size() >= 2 && QStringView(u"([{").contains(body.front()) && QStringView(u")]}").contains(body.back()))
        body = body.mid(1, body.size() - 2);
    // Left, Top, Right; the fourth field is the whole rest.
    int fields[4] = {defaultRect.left(), defaultRect.top(), defaultRect.left() + defaultRect.width(),
                     defaultRect.top() + defaultRect.height()};
    // Each of the first three passes cuts one field off the front of body. For "1,2,3,4,5" the
    // fourth field is "4,5", which is no number, so the default bottom edge stays.
    for (int i = 0; i < 4; ++i) {
        QStringView field = body;
        if (i < 3) {
            const qsizetype comma = body.indexOf(u',');
            if (comma < 0) {
                field = body;
                body = {};
            } else {
                field = body.left(comma);
                body = body.mid(comma + 1);
            }
        }
        bool ok = false;
        const int value = field.trimmed().left(10).toInt(&ok);
        if (ok)
            fields[i] = value;
        // A null body marks that the last comma has been used up; the fields not reached keep
        // their defaults.
        if (body.isNull() && i < 3)
            break;
    }
    QRect rect;
    // The text holds edges just past the rectangle while QRect stores the last pixel, hence the -
    // 1: "[10,20,110,70]" gives a width of 100 and a height of 50.
    rect.setCoords(fields[0], fields[1], fields[2] - 1, fields[3] - 1);
    return rect;
}

bool TextToBool(QStringView text)
{
    return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
}

QString ExtractQuoted(QStringView text, QChar quote)
{
    if (text.isEmpty() || text.front() != quote)
        return text.toString();
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            // A doubled quote yields one quote and the loop goes on; a single one ends the text,
            // and what follows it is dropped. Without a closing quote everything to the end is
            // taken.
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            out += quote;
            ++i;
        } else {
            break;
        }
    }
    return out;
}

QString StripChars(QStringView text, QStringView chars)
{
    QString out;
    out.reserve(text.size());
    // Characters above 255 are kept even when chars lists them.
    for (QChar c : text)
        if (c.unicode() > 255 || !chars.contains(c))
            out += c;
    return out;
}

QString IntToStrZero(std::int64_t value, int width)
{
    const QString digits = QString::number(value);
    // Width is a minimum: 7 with width 3 gives "007", while 12345 with width 3 is not cut.
    return digits.size() >= width ? digits : QString(width - digits.size(), u'0') + digits;
}

}  // namespace foundation
