#include "foundation/containers/hash_keys.h"

#include <QChar>

namespace foundation {

namespace {

char32_t upper1252(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - (U'a' - U'A');
    switch (c) {
    case U'\u0161':
        return U'\u0160';  // š 0x9A -> Š 0x8A
    case U'\u0153':
        return U'\u0152';  // œ 0x9C -> Œ 0x8C
    case U'\u017E':
        return U'\u017D';  // ž 0x9E -> Ž 0x8E
    case U'\u00FF':
        return U'\u0178';  // ÿ 0xFF -> Ÿ 0x9F
    default:
        break;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    return c;
}

// Length of the valid UTF-8 sequence at data[i] and its code point; 0 when
// the bytes there are not one (overlong forms, surrogates and values beyond
// U+10FFFF included).
int decodeUtf8(const unsigned char* data, qsizetype size, qsizetype i, char32_t& cp)
{
    const unsigned char b = data[i];
    int length;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char c = data[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t cp)
{
    // Only code points of two-byte length reach here (upper1252 of a
    // two-byte character is again a two-byte character).
    out.append(static_cast<char>(0xC0 | (cp >> 6)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
}

}  // namespace

QByteArray foldAnsiKey(QByteArrayView key)
{
    const auto* data = reinterpret_cast<const unsigned char*>(key.data());
    const qsizetype size = key.size();
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = data[i];
        if (b < 0x80) {
            out.append(static_cast<char>(upper1252(b)));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int length = decodeUtf8(data, size, i, cp);
        if (length == 2) {
            appendUtf8(out, upper1252(cp));
        } else if (length > 2) {
            out.append(reinterpret_cast<const char*>(data + i), length);
        } else {
            out.append(static_cast<char>(b));
            i += 1;
            continue;
        }
        i += length;
    }
    return out;
}

QString foldWideKey(QStringView key)
{
    QString out(key.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t u = key[i].unicode();
        char16_t folded = u;
        if (u >= 0x41 && u <= 0xFF3A && u != 0x0130 && !QChar::isSurrogate(u)) {
            const char32_t f = QChar::toCaseFolded(char32_t(u));
            if (f <= 0xFFFF)
                folded = static_cast<char16_t>(f);
        }
        dst[i] = QChar(folded);
    }
    return out;
}

}  // namespace foundation
