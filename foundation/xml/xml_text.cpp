/*
 * Converts between raw XML text and plain values, reads integers and compares names. XMLDecode
 * makes one pass from left to right and hands the digits of numeric references to parseInteger, so
 * the number syntax accepted there also holds inside "&#...;". The functions keep no state, and
 * bad input shows up in the result instead of as an exception raised here.
 */
#include "foundation/xml/xml_text.h"

#include "foundation/format/html_encode.h"
#include "foundation/strings/word_utils.h"

namespace foundation {

QString XMLEscape(QStringView text)
{
    const qsizetype end = text.indexOf(QChar(0));
    return escapeMarkup(end < 0 ? text : text.first(end));
}

// Output is not scanned again, so "&amp;lt;" decodes to "&lt;" and not to "<". Entity names are
// matched with their case and their semicolon.
QString XMLDecode(QStringView text)
{
    static const struct {
        QLatin1String name;
        QChar value;
    } kNamed[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&quot;"), QLatin1Char('"')},
        {QLatin1String("&nbsp;"), QLatin1Char(' ')},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        const QStringView rest = text.mid(i);
        bool named = false;
        for (const auto& entity : kNamed) {
            if (rest.startsWith(entity.name)) {
                out += entity.value;
                i += entity.name.size();
                named = true;
                break;
            }
        }
        if (named)
            continue;
        if (rest.startsWith(QLatin1String("&#"))) {
            // Without a semicolon the reference runs to the end of the text, which is why the loop
            // stops after handling it.
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i + 2);
            const qsizetype end = semicolon < 0 ? n : semicolon;
            const std::optional<qint32> number = parseInteger(text.mid(i + 2, end - i - 2));
            // "&#65;" and "&#x41;" both give "A", a number that does not parse gives one space,
            // and "&#233;" is copied whole. Negative numbers also pass the 127 test and keep their
            // low byte, so "&#-1;" gives U+00FF.
            if (!number)
                out += QLatin1Char(' ');
            else if (*number <= 127)
                out += QChar(static_cast<char16_t>(static_cast<quint32>(*number) & 0xFF));
            else
                out += text.mid(i, semicolon < 0 ? n - i : end - i + 1);
            if (semicolon < 0)
                break;
            i = end + 1;
            continue;
        }
        // Any other ampersand is copied with the character after it.
        out += c;
        // The second character is not examined, so in "&&lt;" the second ampersand starts no
        // entity and the text comes out unchanged.
        if (i + 1 < n)
            out += text[i + 1];
        i += 2;
    }
    return out;
}

static int digitValue(char16_t c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<qint32> parseInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or a hex prefix with no digits after it, such as "-" or "0x", is no number.
    if (i >= n)
        return std::nullopt;
    quint64 value = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text[i].unicode(), hex);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<quint64>(digit);
        // Checked after every digit, so value cannot overflow its 64 bits however long the text
        // is. The decimal limit is one above the largest qint32, to let "-2147483648" through.
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return std::nullopt;
    }
    if (hex) {
        // "$FFFFFFFF" becomes -1. The sign is applied in unsigned arithmetic, where negating
        // 80000000 hex is well defined; "-$FFFFFFFF" gives 1.
        const auto bits = static_cast<qint32>(static_cast<quint32>(value));
        return negative ? static_cast<qint32>(0u - static_cast<quint32>(bits)) : bits;
    }
    // Only the negative form may use the extra value, so "2147483648" is rejected.
    if (!negative && value > 0x7FFFFFFFull)
        return std::nullopt;
    // Negated in 64 bits, since 2147483648 does not fit a qint32 before the sign is applied.
    return negative ? static_cast<qint32>(-static_cast<qint64>(value)) : static_cast<qint32>(value);
}

bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString withoutAmpersands(QStringView text)
{
    // Each "&" is dropped and the walk skips the character that took its
    // place, so "&&" leaves one ampersand.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // An ampersand at the end has nothing to keep and just disappears.
            if (i + 1 < text.size())
                out += text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool sameAsciiWithoutAmpersands(QStringView a, QStringView b)
{
    return IsSameText(withoutAmpersands(a), withoutAmpersands(b));
}

}  // namespace foundation
