#include "foundation/strings/delimited_text.h"

namespace foundation {

namespace {

// Reads the quoted text starting at text[i] (a quote); i ends after the
// closing quote, or at the end when there is none.
QString readQuoted(QStringView text, qsizetype& i, QChar quote)
{
    QString result;
    ++i;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                result += quote;
                i += 2;
                continue;
            }
            ++i;
            return result;
        }
        result += text[i++];
    }
    return result;
}

}  // namespace

QStringList SplitDelimitedText(QStringView text, QChar delimiter, QChar quote)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == quote) {
            parts << readQuoted(text, i, quote);
        } else {
            const qsizetype start = i;
            while (i < text.size() && text[i] != delimiter)
                ++i;
            parts << text.mid(start, i - start).toString();
        }
        if (i < text.size() && text[i] == delimiter) {
            ++i;
            if (i == text.size())
                parts << QString();
        }
    }
    return parts;
}

}  // namespace foundation
