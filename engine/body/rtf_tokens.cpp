/*
 * Cuts RTF text into tokens, one for each call of next(), by looking at the character at the read
 * position and moving past what it took. A backslash hands over to controlWord(), which tells
 * symbols, hex bytes and words apart. Token texts are views into the input, not copies, so the
 * input must outlive them. binaryData() and skipUnicodeFallback() move the same position, so a
 * caller has to use them right after the token they belong to, before the next call of next().
 */
#include "engine/body/rtf_tokens.h"

#include <QString>  // QStringView::toInt is defined there

namespace body {
namespace {

bool isAsciiLetter(QChar c)
{
    return c.isLetter() && c.unicode() < 128;
}

// CR and LF end a run too, so that they come out as LineEnd tokens and not inside the text.
bool endsText(QChar c)
{
    return c == u'{' || c == u'}' || c == u'\\' || c == u'\r' || c == u'\n';
}

RtfToken token(RtfToken::Kind kind, QStringView text)
{
    RtfToken t;
    t.kind = kind;
    t.text = text;
    return t;
}

}  // namespace

RtfToken RtfTokenReader::next()
{
    if (atEnd())
        return {};
    const QChar c = m_s[m_pos];
    if (c == u'{' || c == u'}') {
        ++m_pos;
        return token(c == u'{' ? RtfToken::Kind::GroupStart : RtfToken::Kind::GroupEnd, m_s.mid(m_pos - 1, 1));
    }
    if (c == u'\r' || c == u'\n') {
        ++m_pos;
        return token(RtfToken::Kind::LineEnd, m_s.mid(m_pos - 1, 1));
    }
    if (c == u'\\')
        return controlWord();
    const qsizetype start = m_pos;
    while (m_pos < m_s.size() && !endsText(m_s[m_pos]))
        ++m_pos;
    return token(RtfToken::Kind::Text, m_s.mid(start, m_pos - start));
}

RtfToken RtfTokenReader::controlWord()
{
    ++m_pos;  // the backslash
    if (atEnd())
        return {};
    const QChar c = m_s[m_pos];
    if (!isAsciiLetter(c)) {
        ++m_pos;
        if (c != u'\'')
            return token(RtfToken::Kind::ControlSymbol, m_s.mid(m_pos - 1, 1));
        // Starts as an empty view without a byte. With fewer than two characters left the position
        // stays behind the quote, so the "e" of an input ending in "\'e" comes back as text.
        RtfToken hex = token(RtfToken::Kind::HexByte, m_s.mid(m_pos, 0));
        if (m_pos + 1 < m_s.size()) {
            hex.text = m_s.mid(m_pos, 2);
            bool ok = false;
            const int byte = hex.text.toInt(&ok, 16);
            m_pos += 2;
            if (ok)
                hex.byte = char(byte);
        }
        return hex;
    }
    const qsizetype start = m_pos;
    while (m_pos < m_s.size() && isAsciiLetter(m_s[m_pos]))
        ++m_pos;
    RtfToken word = token(RtfToken::Kind::ControlWord, m_s.mid(start, m_pos - start));
    // The parameter is at most ten characters, the sign included; digits
    // after them are text, and so are all of them when they overflow an int.
    const qsizetype numStart = m_pos;
    // A minus without digits fails the conversion below and is given back as text.
    if (m_pos < m_s.size() && m_s[m_pos] == u'-')
        ++m_pos;
    while (m_pos < m_s.size() && m_s[m_pos].isDigit() && m_pos - numStart < 10)
        ++m_pos;
    if (m_pos > numStart) {
        bool ok = false;
        const int n = m_s.mid(numStart, m_pos - numStart).toInt(&ok);
        if (ok)
            word.parameter = n;
        else
            m_pos = numStart;
    }
    if (m_pos < m_s.size() && m_s[m_pos] == u' ')
        ++m_pos;
    return word;
}

QStringView RtfTokenReader::binaryData(int length)
{
    const qsizetype start = m_pos;
    m_pos = qMin(m_s.size(), m_pos + qMax(0, length));
    return m_s.mid(start, m_pos - start);
}

void RtfTokenReader::skipUnicodeFallback(int count)
{
    // With a count of 2, "\'80\'80x" moves eight characters on, to the x. A bare CR or LF counts
    // as one here.
    for (int skipped = 0; skipped < count && m_pos < m_s.size(); ++skipped) {
        const QChar c = m_s[m_pos];
        if (c == u'\\' && m_pos + 1 < m_s.size() && m_s[m_pos + 1] == u'\'')
            m_pos = qMin(m_s.size(), m_pos + 4);
        else if (c == u'\\' || c == u'{' || c == u'}')
            break;
        else
            ++m_pos;
    }
}

}  // namespace body
