/*
 * Cuts a text into tokens at runs of delimiters. Construction and each step leave the position on
 * the start of a token or at the end, so no empty token arises between delimiters and the end is
 * known as soon as the last token is taken.
 */
#include "foundation/strings/string_parser.h"

namespace foundation {

TStringParser::TStringParser(const QString& text, const TSysCharSet& delimiters)
    : m_text(text), m_delimiters(delimiters)
{
    skipDelimiters();
}

void TStringParser::skipDelimiters()
{
    while (m_current < m_text.size() && m_delimiters.contains(m_text[m_current]))
        ++m_current;
}

// With the delimiters ";," the text ";a,,b;" gives "a", then "b", and Eof() is true.
QString TStringParser::Next()
{
    const qsizetype start = m_current;
    // Surrogates are above 255, so they are never delimiters and a pair is
    // never split.
    while (m_current < m_text.size() && !m_delimiters.contains(m_text[m_current]))
        ++m_current;
    const QString token = m_text.mid(start, m_current - start);
    skipDelimiters();
    return token;
}

TStringParser ParseBySet(const QString& text, const TSysCharSet& delimiters)
{
    return TStringParser(text, delimiters);
}

TStringParser ParseByChars(const QString& text, QStringView delimiters)
{
    return TStringParser(text, TSysCharSet::fromLowBytes(delimiters));
}

TStringParser ParseByChar(const QString& text, QChar delimiter)
{
    return TStringParser(text, TSysCharSet::fromLowBytes(QStringView(&delimiter, 1)));
}

}  // namespace foundation
