/*
 * Turns typed text into a double by dropping blanks and writing either separator as a point before
 * Qt converts it. For example, "1 234,5" becomes "1234.5", "1,234" is read as 1.234, and "1,234.5"
 * is refused for its two separators.
 */
#include "options/cmdline/decimal_text.h"

namespace options {

std::optional<double> ReadDecimalNumber(const QString& text)
{
    QString number;
    number.reserve(text.size());
    int separators = 0;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c == u',' || c == u'.') {
            ++separators;
            number += u'.';
        } else {
            number += c;
        }
    }
    if (separators > 1 || number.isEmpty())
        return std::nullopt;
    bool ok = false;
    // QString::toDouble reads the C form and takes no group separators.
    const double value = number.toDouble(&ok);
    // Letters, a lone separator or a number too large for a double end here.
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace options
