/*
 * Converts file names between bytes and QString without loss, and derives forms of them for
 * printing and for pattern matching. DecodeFileName asks sequenceLength for each non-ASCII byte
 * whether a valid character starts there, and keeps the byte as a lone surrogate if not. isRawByte
 * recognises those surrogates for every function that reads a name, so both sides must agree on
 * kRawByteBase and on the range 0x80 to 0xFF.
 */
#include "platform/system/file_name_bytes.h"

namespace sys {

namespace {

constexpr char16_t kRawByteBase = 0xDC00;  // + the byte, 0x80 to 0xFF

// A kept byte is a lone low surrogate: the same value after a high one is
// the second half of a character above U+FFFF.
bool isRawByte(const QString& name, qsizetype at)
{
    // U+1F480 is stored as D83D DC80: its second half lies in the kept range, and only the high
    // surrogate before it shows that it is no kept byte.
    const char16_t u = name.at(at).unicode();
    return u >= kRawByteBase + 0x80 && u <= kRawByteBase + 0xFF && (at == 0 || !name.at(at - 1).isHighSurrogate());
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes[at] (RFC 3629: no
// overlong form, no surrogate, nothing above U+10FFFF), 0 when there is none.
int sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    // The allowed range of the second byte, narrowed below for four leads. E0 80 80 would be an
    // overlong form, so E0 needs at least A0; ED A0 80 would be the surrogate U+D800, so ED stops
    // at 9F. F0 below 90 is overlong again, and F4 above 8F passes U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A character cut off by the end of the name is not well formed; this test also keeps the
    // reads below inside the array.
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(byte(at + i)))
            return 0;
    }
    return length;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            name.append(QChar(lead));
            ++at;
            continue;
        }
        const int length = sequenceLength(bytes, at);
        if (length == 0) {
            // Only this one byte is kept, and decoding starts afresh at the next. A name ending in
            // E2 82 becomes U+DCE2 U+DC82, while a valid character after a bad byte is still read
            // as itself.
            name.append(QChar(char16_t(kRawByteBase + lead)));
            ++at;
            continue;
        }
        name.append(QString::fromUtf8(bytes.constData() + at, length));
        at += length;
    }
    return name;
}

bool HasRawBytes(const QString& name)
{
    for (qsizetype at = 0; at < name.size(); ++at) {
        if (isRawByte(name, at))
            return true;
    }
    return false;
}

QByteArray EncodeFileName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t u = name.at(at).unicode();
        if (u < 0x80) {
            bytes.append(char(u));
        } else if (isRawByte(name, at)) {
            bytes.append(char(u - kRawByteBase));
        } else if (QChar::isHighSurrogate(u) && at + 1 < name.size() && name.at(at + 1).isLowSurrogate()) {
            // Both halves are converted together, since neither is a character alone; the extra
            // step then passes the second half.
            bytes.append(name.mid(at, 2).toUtf8());
            ++at;
        } else if (QChar::isSurrogate(u)) {
            // Three bytes as for any character of the plane; DecodeFileName
            // takes them back as three kept bytes.
            bytes.append(char(0xE0 | (u >> 12)));
            // U+D800, for example, comes out as ED A0 80.
            bytes.append(char(0x80 | ((u >> 6) & 0x3F)));
            bytes.append(char(0x80 | (u & 0x3F)));
        } else {
            bytes.append(QString(QChar(u)).toUtf8());
        }
    }
    return bytes;
}

QString PrintableText(const QString& text)
{
    if (!HasRawBytes(text))
        return text;
    QString printable;
    printable.reserve(text.size() + 8);
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Kept bytes start at 0x80, so the number has two digits without padding: U+DCE9 prints as
        // \xE9.
        if (isRawByte(text, at))
            printable += QStringLiteral("\\x") + QString::number(text.at(at).unicode() - kRawByteBase, 16).toUpper();
        else
            printable.append(text.at(at));
    }
    return printable;
}

QString MatchableFileName(const QString& name)
{
    if (!HasRawBytes(name))
        return name;
    QString matchable = name;
    for (qsizetype at = 0; at < name.size(); ++at) {
        // The test reads the unchanged name, and one character replaces one, so positions stay the
        // same. Byte E9, held as U+DCE9, becomes U+F7E9.
        if (isRawByte(name, at))
            matchable[at] = QChar(char16_t(0xF700 + (name.at(at).unicode() - kRawByteBase)));
    }
    return matchable;
}

QString PrintableFileName(const QString& name)
{
    QString printable;
    printable.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name.at(at);
        const char16_t u = c.unicode();
        // -1 means the character is printed as it stands; 0 cannot serve, being a control
        // character itself.
        int escaped = -1;
        if (isRawByte(name, at))
            escaped = u - kRawByteBase;
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            escaped = u;
        // Control characters below 0x10 have one hex digit, so the number is padded: a line feed
        // prints as \x0A.
        if (escaped < 0)
            printable.append(c);
        else
            printable += QStringLiteral("\\x") + QString::number(escaped, 16).toUpper().rightJustified(2, u'0');
    }
    return printable;
}

}  // namespace sys
