/*
 * Escapes text in one pass, character by character, with markupEntity() deciding in both functions
 * which characters have a named entity; HTMLEncode() also turns what isCopied() rejects into
 * numeric references.
 */
#include "foundation/format/html_encode.h"

namespace foundation {
namespace {

bool isCopied(char16_t c)
{
    return c == ' ' || (c >= '/' && c <= '9') || c == ';' || c == '=' || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

}  // namespace

QString escapeMarkup(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (const QLatin1String entity = markupEntity(c.unicode()); !entity.isEmpty())
            out += entity;
        else
            out += c;
    }
    return out;
}

QString HTMLEncode(QStringView text, bool keepMarkup)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isCopied(c)) {
            out += QChar(c);
            continue;
        }
        // This test must come before the numeric branch, which would otherwise write the character
        // as "&#1;".
        if (c == 1)
            continue;
        if (const QLatin1String entity = markupEntity(c); !entity.isEmpty()) {
            if (keepMarkup)
                out += QChar(c);
            else
                out += entity;
            continue;
        }
        char32_t code = c;
        // A surrogate pair is joined and its second half skipped: D83D DE00 gives "&#128512;", not
        // two references. An unpaired surrogate is written with its own code.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            ++i;
        }
        out += QLatin1String("&#") + QString::number(quint32(code)) + u';';
    }
    return out;
}

}  // namespace foundation
