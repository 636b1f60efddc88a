/*
 * Recovers the HTML that was wrapped in an RTF body by walking the text once from the first
 * htmltag group. The header code page and the font table are read beforehand, since they decide
 * how 8-bit escapes are decoded. Each step handles one construct at the current position: it
 * copies text, replaces or drops a control word, or jumps over a stretch meant for RTF readers
 * only. Escaped bytes are gathered and decoded as a run, and the whole result is made ASCII at the
 * end.
 */
#include "engine/body/rtf_html_extract.h"

#include "engine/body/charset_table.h"
#include "engine/body/code_page.h"
#include "engine/body/numeric_references.h"
#include "engine/body/rtf_tokens.h"

#include <QHash>

namespace body {
namespace {

// Goes in front of the extracted HTML, one CRLF after each line, and lets long lines inside pre
// elements wrap.
const char* const kStyleBlock[] = {
    "<STYLE>",
    "pre {",
    "white-space: pre-wrap; /* css-3 */",
    "white-space: -moz-pre-wrap !important; /* Mozilla, since 1999 */",
    "white-space: -pre-wrap; /* Opera 4-6 */",
    "white-space: -o-pre-wrap; /* Opera 7 */",
    "word-wrap: break-word; /* Internet Explorer 5.5+ */",
    "}",
    "</STYLE>",
};

// Gives a number for other characters too: letters after F go on from 16, and the rest give their
// own code. The caller reduces the sum modulo 256, so the result still fits a byte.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return u;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Code page of "\ansicpgN" near the start; 0 when absent, not a number, or not
// a code page we can decode (the caller's fallback then applies).
int headerCodePage(const QString& rtf)
{
    // The search starts at the beginning of the text, so a position in the head is also valid in
    // the whole. "\ansicpg1252\deff0" gives 1252.
    const qsizetype at = QStringView(rtf).left(100).indexOf(QLatin1String("\\ansicpg"));
    if (at < 0)
        return 0;
    const qsizetype start = at + 8;
    qsizetype end = rtf.indexOf(u'\\', start);
    if (end < 0)
        end = rtf.size();
    bool ok = false;
    const int codePage = QStringView(rtf).mid(start, end - start).trimmed().toInt(&ok);
    if (!ok || codePage <= 0 || !isKnownCodePage(codePage))
        return 0;
    return codePage;
}

// Font key ("f1") -> code page, from "{\fonttbl" near the start. A font whose
// character set has no row of its own keeps the header's code page (0).
QHash<QString, int> fontCodePages(const QString& rtf)
{
    QHash<QString, int> fonts;
    const QStringView head = QStringView(rtf).left(1000);
    const qsizetype at = head.indexOf(QLatin1String("{\\fonttbl"));
    if (at < 0)
        return fonts;
    // Starts after "{\fonttbl" itself, which would otherwise match the "{\f" that opens a font
    // entry.
    const qsizetype start = at + 9;
    const qsizetype close = head.indexOf(QLatin1String("}}"), start);
    // Keeps the first of the two closing braces, so that the last entry still has its end.
    const QStringView table = close >= 0 ? head.mid(start, close + 1 - start) : head.mid(start);
    for (qsizetype p = table.indexOf(QLatin1String("{\\f")); p >= 0; p = table.indexOf(QLatin1String("{\\f"), p + 1)) {
        // Skips the brace and the backslash: "{\f1\fswiss\fcharset204 Arial;}" gives the key "f1",
        // the form in which htmlRtf() looks it up, and the character set 204.
        const qsizetype keyStart = p + 2;
        const qsizetype keyEnd = table.indexOf(u'\\', keyStart);
        if (keyEnd < 0)
            break;
        const QStringView key = table.mid(keyStart, keyEnd - keyStart);
        qsizetype entryEnd = table.indexOf(u'}', keyEnd);
        const QStringView entry = table.mid(keyEnd, entryEnd < 0 ? -1 : entryEnd + 1 - keyEnd);
        const qsizetype cs = entry.indexOf(QLatin1String("\\fcharset"));
        if (cs < 0 || key.isEmpty())
            continue;
        qsizetype d = cs + 9;
        while (d < entry.size() && isDigit(entry[d]))
            ++d;
        bool ok = false;
        const int charSet = entry.mid(cs + 9, d - cs - 9).toInt(&ok);
        // The character set is a single byte; a larger number would be cut to a different one by
        // the cast below.
        if (!ok || charSet > 255)
            continue;
        const int codePage = CodePageOfCharset(std::uint8_t(charSet));
        // DEFAULT_CHARSET and numbers without a row mean "the document's code
        // page"; reading them as US-ASCII would drop every 8-bit character.
        fonts.insert(key.toString(), codePage == kDefaultCodePage || !isKnownCodePage(codePage) ? 0 : codePage);
    }
    return fonts;
}

// Holds the RTF by reference, so the string must outlive the object. m_pos only moves forward,
// which is what ends the loop in run().
class Extractor {
public:
    Extractor(const QString& rtf, int fallbackCodePage)
        : m_s(rtf), m_fallback(fallbackCodePage), m_base(headerCodePage(rtf)), m_fonts(fontCodePages(rtf))
    {
        m_current = m_base;
    }

    QString run()
    {
        // Everything before the first htmltag group, such as the font and color tables, is left
        // out. Without such a group there is no HTML to extract and the result is empty.
        m_pos = m_s.indexOf(QLatin1String("{\\*\\htmltag"));
        if (m_pos < 0)
            return {};
        while (m_pos < m_s.size())
            step();
        // The text may end in escaped bytes that no later step has decoded.
        flush();
        return m_out;
    }

private:
    bool at(const char* text) const { return QStringView(m_s).mid(m_pos).startsWith(QLatin1String(text)); }
    QChar charAt(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }
    void skipDigits()
    {
        while (m_pos < m_s.size() && isDigit(m_s[m_pos]))
            ++m_pos;
    }
    void skipSpace()
    {
        if (charAt(m_pos) == u' ')
            ++m_pos;
    }

    // Decodes the gathered bytes together, because a character may take several: in code page 932,
    // \'82\'a0 is one letter. The code page of the current font comes first, then the header's,
    // then the caller's.
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        const int codePage = m_current ? m_current : (m_base ? m_base : m_fallback);
        m_out += decodeCodePage(m_pending, codePage);
        m_pending.clear();
    }

    void step()
    {
        // Needs both digits inside the text. "\'e9" gives 14 * 16 + 9 = 233.
        if (at("\\'") && m_pos + 3 < m_s.size()) {
            m_pending.append(char((hexValue(m_s[m_pos + 2]) * 16 + hexValue(m_s[m_pos + 3])) % 256));
            m_pos += 4;
            return;
        }
        // Must come before anything is added to m_out, or the gathered bytes would land behind
        // text that follows them.
        flush();
        const QChar c = m_s[m_pos];
        if (c != u'\\' && c != u'{' && c != u'}' && c != u'\r' && c != u'\n') {
            // Every rule but the braces and line ends starts at a backslash.
            RtfTokenReader reader(m_s, m_pos);
            m_out += reader.next().text;
            m_pos = reader.position();
        } else if (c == u'{' || c == u'}' || c == u'\r' || c == u'\n') {
            // Braces and the source's own line ends are no text.
            ++m_pos;
        } else if (at("\\*\\htmltag")) {
            // Only the marker and its number are dropped; the rest of the group is the HTML itself
            // and is copied by the steps that follow.
            m_pos += 10;
            skipDigits();
            skipSpace();
            if (charAt(m_pos) == u'}')
                ++m_pos;
        } else if (at("\\*\\mhtmltag")) {
            skipGroup();
        } else if (at("\\par")) {
            const bool afterBrace = m_pos > 0 && m_s[m_pos - 1] == u'}';
            m_out += QLatin1String("\r\n");
            m_pos += 4;
            // Taking the "d" lets this branch cover \pard as well. A paragraph end right after a
            // closing brace also gets a visible break.
            if (charAt(m_pos) == u' ' || charAt(m_pos) == u'd') {
                if (afterBrace)
                    m_out += QLatin1String("<br>");
                ++m_pos;
            }
        } else if (at("\\tab")) {
            m_out += QLatin1String("   ");
            m_pos += 4;
            skipSpace();
        } else if (at("\\line")) {
            m_out += QLatin1String("<br>");
            m_pos += 5;
        } else if (at("\\li")) {
            m_pos += 3;
            skipDigits();
            skipSpace();
        } else if (at("\\fi-")) {
            m_pos += 4;
            skipDigits();
            skipSpace();
        } else if (at("\\cbpat")) {
            m_pos += 6;
            skipDigits();
        } else if (at("\\ri") || at("\\sb")) {
            m_pos += 3;
            skipDigits();
        } else if (at("\\\n")) {
            m_out += QLatin1String("\r\n");
            m_pos += 2;
        } else if (at("\\\t")) {
            m_out += u'\t';
            m_pos += 2;
        } else if (at("\\uc") && isDigit(charAt(m_pos + 3))) {
            m_pos += 3;
            const qsizetype start = m_pos;
            skipDigits();
            m_unicodeSkip = QStringView(m_s).mid(start, m_pos - start).toInt();
            skipSpace();
        } else if (at("\\u")) {
            unicodeEscape();
        } else if (at("\\rtlch")) {
            m_out += QChar(0x200F);
            m_pos += 6;
        } else if (at("\\ltrch")) {
            m_out += QChar(0x200E);
            m_pos += 6;
        } else if (at("\\plain") || at("\\intbl")) {
            m_pos += 6;
        } else if (at("\\objattph")) {
            m_pos += 9;
        } else if (at("\\q")) {
            // \qc, \qj, \ql and \qr only set the alignment and are dropped.
            const QChar next = charAt(m_pos + 2);
            if (next == u'c' || next == u'j' || next == u'l' || next == u'r') {
                m_pos += 3;
            } else {
                m_out += u'\\';
                ++m_pos;
            }
        } else if (at("\\pntext")) {
            m_pos += 7;
            // Drops the ready-made list marker; the closing brace is left for the next step.
            const qsizetype close = m_s.indexOf(u'}', m_pos);
            m_pos = close < 0 ? m_s.size() : close;
        } else if (at("\\htmlrtf")) {
            htmlRtf();
        } else if (at("\\f")) {
            m_pos += 2;
            while (m_pos < m_s.size() && m_s[m_pos] != u' ' && m_s[m_pos] != u'\\')
                ++m_pos;
        } else if (at("\\itap")) {
            m_pos += 5;
            skipDigits();
        } else if (at("\\{") || at("\\}") || at("\\\\")) {
            // Escaped braces and backslashes are text.
            m_out += m_s[m_pos + 1];
            m_pos += 2;
        } else {
            m_out += c;
            ++m_pos;
        }
    }

    void skipGroup()
    {
        // The opening brace was passed by an earlier step, so the count starts inside the group. A
        // group that is never closed runs to the end of the text.
        int depth = 1;
        ++m_pos;  // the backslash of \*
        while (m_pos < m_s.size()) {
            const QChar c = m_s[m_pos++];
            if (c == u'{')
                ++depth;
            else if (c == u'}' && --depth == 0)
                return;
        }
    }

    // "\uN" (N a signed 16-bit number) followed by the \ucN fallback characters
    // that readers without Unicode show; a "\'hh" escape counts as one.
    void unicodeEscape()
    {
        qsizetype p = m_pos + 2;
        const qsizetype start = p;
        if (charAt(p) == u'-')
            ++p;
        // At most six characters, enough for a sign and five digits.
        while (p < m_s.size() && isDigit(m_s[p]) && p - start < 6)
            ++p;
        bool ok = false;
        const int n = QStringView(m_s).mid(start, p - start).toInt(&ok);
        if (!ok) {
            m_out += u'\\';
            ++m_pos;
            return;
        }
        // Negative numbers stand for the upper half of the range: -3844 becomes 61692, U+F0FC.
        m_out += QChar(char16_t((n % 65536 + 65536) % 65536));
        m_pos = p;
        skipSpace();
        RtfTokenReader reader(m_s, m_pos);
        reader.skipUnicodeFallback(m_unicodeSkip);
        m_pos = reader.position();
    }

    void htmlRtf()
    {
        const QChar next = charAt(m_pos + 8);
        if (next == u'{') {
            // Passes the brace and the backslash, so "\htmlrtf{\f1\htmlrtf0" gives "f1". The
            // font's code page then holds for the text after the stretch, until the next \htmlrtf.
            const qsizetype keyStart = m_pos + 10;
            qsizetype keyEnd = m_s.indexOf(u'\\', keyStart);
            if (keyEnd < 0)
                keyEnd = m_s.size();
            m_current = m_fonts.value(m_s.mid(keyStart, keyEnd - keyStart), m_base);
            if (m_current == 0)
                m_current = m_base;
        } else {
            m_current = m_base;
        }
        // The search includes the current position, so a lone \htmlrtf0 removes only itself. If
        // the end mark is missing, the rest of the text is dropped.
        const qsizetype end = m_s.indexOf(QLatin1String("\\htmlrtf0"), m_pos);
        m_pos = end < 0 ? m_s.size() : end + 9;
        if (at("\\~"))
            m_pos += 2;
        skipSpace();
        // The first space belonged to the control word; a second one is text and is kept as a
        // non-breaking space.
        if (charAt(m_pos) == u' ') {
            m_out += QLatin1String("&nbsp;");
            ++m_pos;
        }
    }

    const QString& m_s;
    const int m_fallback;
    const int m_base;
    const QHash<QString, int> m_fonts;
    // Stays 0 when neither the font nor the header names a usable code page; flush() then takes
    // the fallback.
    int m_current = 0;
    int m_unicodeSkip = 1;
    qsizetype m_pos = 0;
    QByteArray m_pending;
    QString m_out;
};

}  // namespace

QString ExtractHtmlFromRtf(const QString& rtf, int fallbackCodePage)
{
    QString result;
    for (const char* line : kStyleBlock)
        result += QLatin1String(line) + QLatin1String("\r\n");
    result += HtmlEncodeNonAscii(Extractor(rtf, fallbackCodePage).run());
    return result;
}

}  // namespace body
