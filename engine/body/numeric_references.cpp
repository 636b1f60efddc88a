/*
 * Makes text ASCII in one pass, copying the runs between non-ASCII characters whole.
 */
#include "engine/body/numeric_references.h"

namespace body {

QString HtmlEncodeNonAscii(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype plainFrom = 0;  // the ASCII run not yet copied, taken whole
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 128)
            continue;
        out.append(text.sliced(plainFrom, i - plainFrom));
        char32_t code = c;
        // The pair D83D DE00 gives one reference, to 128512, and its second half is stepped over.
        // A surrogate without a partner gives its own value, 55357 for D83D.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            ++i;
        }
        out.append(QLatin1String("&#")).append(QString::number(quint32(code))).append(u';');
        plainFrom = i + 1;
    }
    out.append(text.sliced(plainFrom));
    return out;
}

}  // namespace body
