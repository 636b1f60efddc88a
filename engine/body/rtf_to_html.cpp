/*
 * Renders an RTF document as HTML or as bare text in one pass over its tokens. The reader's tokens
 * drive a stack of group states: an opening brace copies the current state, a closing brace drops
 * the copy, and control words change the top one. Decoded characters go through one sink, which
 * routes them by destination to the font table, the colour table, a field instruction or the
 * output. Escaped bytes wait in a buffer until something else arrives, so they must be flushed
 * before the font, the group or the output changes. Paragraphs and spans open only when content
 * needs them.
 */
#include "engine/body/rtf_to_html.h"

#include "engine/body/charset_table.h"
#include "engine/body/code_page.h"
#include "engine/body/rtf_tokens.h"
#include "foundation/format/html_encode.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>
#include <utility>

namespace body {
namespace {

// A font table entry. The code page matters as much as the name, because byte escapes in a run are
// decoded with the code page of the run's font.
struct Font {
    QString name;
    int codePage = 0;  // 0: the document's code page
};

// The character formatting of a run. The defaults mean "nothing set" and give no style, so text
// that was never formatted gets no span; font is -1 because 0 is a usual font number.
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1;
    int color = 0;
    int halfPoints = 0;
    // Lets the text sink continue the open span while the formatting stays equal.
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

// Where the text of a group goes. Child groups inherit it, so a nested group within a skipped or
// table group starts with the same treatment.
enum class Destination { Text, Skip, FontTable, ColorTable, FieldInstruction };

struct GroupState {
    CharFormat format;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
    bool fieldResult = false;
};

// Groups whose content is not document text.
bool isSkippedDestination(const QString& word)
{
    // clang-format off
    static const QSet<QString> kSkipped{
        QStringLiteral("stylesheet"), QStringLiteral("info"),      QStringLiteral("pict"),
        QStringLiteral("object"),     QStringLiteral("header"),    QStringLiteral("headerl"),
        QStringLiteral("headerr"),    QStringLiteral("headerf"),   QStringLiteral("footer"),
        QStringLiteral("footerl"),    QStringLiteral("footerr"),   QStringLiteral("footerf"),
        QStringLiteral("listtable"),  QStringLiteral("listoverridetable"), QStringLiteral("revtbl"),
        QStringLiteral("rsidtbl"),    QStringLiteral("xmlnstbl"),  QStringLiteral("filetbl"),
        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("generator"), QStringLiteral("pgdsctbl"),
        QStringLiteral("operator"),   QStringLiteral("author"),    QStringLiteral("title"),
        QStringLiteral("subject"),    QStringLiteral("keywords"),  QStringLiteral("comment"),
        QStringLiteral("doccomm"),    QStringLiteral("company"),   QStringLiteral("nonshppict"),
        QStringLiteral("blipuid"),    QStringLiteral("fldtype"),   QStringLiteral("mmathPr"),
    };
    // clang-format on
    return kSkipped.contains(word);
}

// Characters that RTF spells as control words. These words carry no text of their own, so without
// this lookup the dash or quote would vanish from the output.
std::optional<char16_t> symbolOf(const QString& word)
{
    // clang-format off
    static const QHash<QString, char16_t> kSymbols{
        {QStringLiteral("emdash"), 0x2014},    {QStringLiteral("endash"), 0x2013},
        {QStringLiteral("bullet"), 0x2022},    {QStringLiteral("lquote"), 0x2018},
        {QStringLiteral("rquote"), 0x2019},    {QStringLiteral("ldblquote"), 0x201C},
        {QStringLiteral("rdblquote"), 0x201D}, {QStringLiteral("emspace"), 0x2003},
        {QStringLiteral("enspace"), 0x2002},   {QStringLiteral("qmspace"), 0x2005},
    };
    // clang-format on
    if (const auto it = kSymbols.constFind(word); it != kSymbols.constEnd())
        return *it;
    return std::nullopt;
}

// An attribute's text (a link's target, a style's font names): the document
// is pure ASCII, so every other character is a numeric reference there too,
// a surrogate pair one reference.
QString attributeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= 0x80) {
            char32_t code = c.unicode();
            // Consumes both halves at once: D83D DE00 becomes &#128512;. A half without its
            // partner is written as its own number.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            out += QLatin1String("&#") + QString::number(quint32(code)) + u';';
        } else if (const QLatin1String entity = foundation::markupEntity(c.unicode()); !entity.isEmpty()) {
            out += entity;
        } else {
            out += c;
        }
    }
    return out;
}

// The target of a HYPERLINK field instruction: HYPERLINK "url" or
// HYPERLINK \l "anchor".
QString hyperlinkTarget(const QString& instruction)
{
    // An instruction of another kind gives an empty target, and \fldrslt opens no link for that.
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString rest = text.mid(9).trimmed();
    QString prefix;
    // The \l switch names a place in the same document, so \l "top" becomes #top.
    if (rest.startsWith(QLatin1String("\\l"))) {
        prefix = QStringLiteral("#");
        rest = rest.mid(2).trimmed();
    }
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        // For "a.htm" with its quotes the closing quote is at index 6, so five characters are
        // taken from index 1. With no closing quote the length is -1, which takes the rest.
        return prefix + rest.mid(1, close < 0 ? -1 : close - 1);
    }
    // An unquoted target ends at the first space.
    return prefix + rest.section(u' ', 0, 0);
}

// What the reader writes: HTML, or the text alone, as a reader of the RTF
// would show it with no formatting (paragraphs and line breaks as CRLF).
enum class Form { Html, Text };

// One rendering of one document. The group stack is never empty once run() has started, which
// state() and codePage() rely on.
class Renderer {
public:
    Renderer(const QString& rtf, int fallbackCodePage, Form form)
        : m_reader(rtf), m_size(rtf.size()), m_fallback(fallbackCodePage), m_html(form == Form::Html)
    {
    }

    // Call it once per object: the result is moved out of m_out, and the tables and flags keep
    // their last values.
    QString run()
    {
        // Rendered HTML is about as long as the RTF; growing a large text
        // piecemeal costs more than the whole rendering.
        m_out.reserve(m_size + 1024);
        if (m_html)
            m_out += QLatin1String(
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=us-ascii\">"
                "</head><body>\r\n");
        // The root state lies below the document's own group, so text outside any brace still has
        // a state to use.
        m_groups.append(GroupState{});
        for (RtfToken token = m_reader.next(); token.kind != RtfToken::Kind::End; token = m_reader.next()) {
            switch (token.kind) {
            case RtfToken::Kind::GroupStart:
                // Bytes gathered so far belong to the outer group and must be decoded before the
                // stack changes.
                flushBytes();
                if (m_groups.size() < kMaxDepth) {
                    m_groups.append(m_groups.last());
                    // Only the group that carried \fldrslt may end the link; a formatting group
                    // inside the result must not close it early.
                    m_groups.last().fieldResult = false;
                } else {
                    ++m_flattened;  // hostile nesting: deeper groups share one state
                }
                m_groupStart = true;
                break;
            case RtfToken::Kind::GroupEnd:
                // Has to precede the pop: the bytes are decoded with the font of the group that is
                // closing.
                flushBytes();
                // Groups beyond the depth limit are the innermost, so their closing braces come
                // first. Counting them off keeps the remaining braces paired with the saved
                // states.
                if (m_flattened > 0)
                    --m_flattened;
                else
                    endGroup();
                break;
            case RtfToken::Kind::ControlWord:
                if (token.text != QLatin1String("u") || !token.parameter)
                    flushBytes();
                apply(token.text.toString(), token.parameter);
                m_groupStart = false;
                break;
            case RtfToken::Kind::ControlSymbol:
                controlSymbol(token.text.front());
                m_groupStart = false;
                break;
            case RtfToken::Kind::HexByte:
                // Bytes are collected, not decoded one by one, because a character may take
                // several: in code page 932, \'82\'a0 is the single character U+3042.
                if (token.byte && state().destination != Destination::Skip)
                    m_bytes.append(*token.byte);
                m_groupStart = false;
                break;
            // A raw line end is not content in RTF. The byte buffer is left alone, so a multi-byte
            // character may continue on the next line.
            case RtfToken::Kind::LineEnd:
                m_groupStart = false;
                break;
            case RtfToken::Kind::Text:
                m_groupStart = false;
                flushBytes();
                text(token.text);
                break;
            case RtfToken::Kind::End:
                break;
            }
        }
        flushBytes();
        // A high surrogate still waiting for its partner would otherwise be lost at the end.
        flushHighSurrogate();
        // A text's last paragraph ends where the document does.
        if (m_html) {
            closeParagraph();
            m_out += QLatin1String("</body></html>\r\n");
        }
        return std::move(m_out);
    }

private:
    GroupState& state() { return m_groups.last(); }

    void endGroup()
    {
        // Surplus closing braces are ignored so that the root state stays.
        if (m_groups.size() <= 1)
            return;
        // From here on state() is the parent; the code below compares the closed group with it.
        const GroupState closing = m_groups.takeLast();
        // Picks up a name that had no closing semicolon. After a semicolon the name is empty, and
        // committing again would overwrite the font with a nameless one.
        if (closing.destination == Destination::FontTable && !m_fontName.isEmpty())
            commitFont();
        // The instruction may be spread over nested groups that inherit the destination, so it is
        // evaluated only when the outermost of them closes.
        if (closing.destination == Destination::FieldInstruction &&
            state().destination != Destination::FieldInstruction)
            m_linkTarget = hyperlinkTarget(m_fieldInstruction);
        if (closing.fieldResult && !state().fieldResult && m_linkOpen) {
            // A link without visible text shows its target, written in the parent group's format.
            if (!m_linkHadText)
                text(m_linkTarget);
            // The span was opened inside the anchor and must end before it does.
            closeSpan();
            if (m_html)
                m_out += QLatin1String("</a>");
            m_linkOpen = false;
        }
    }

    // The code page for byte escapes: the current font's own, else the one from \ansicpg, else the
    // caller's fallback. Zero means "not given" in the first two.
    int codePage() const
    {
        const int font = m_groups.last().format.font;
        if (const auto it = m_fonts.constFind(font); it != m_fonts.constEnd() && it->codePage)
            return it->codePage;
        return m_ansiCodePage ? m_ansiCodePage : m_fallback;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // Empties the buffer before the text is passed on, so the same bytes cannot be decoded
        // twice.
        const QByteArray bytes = std::exchange(m_bytes, {});
        text(decodeCodePage(bytes, codePage()));
    }

    void controlSymbol(QChar c)
    {
        // The star counts only right after an opening brace. It is remembered until the next
        // control word, which it marks as an ignorable destination.
        if (c == u'*') {
            if (m_groupStart)
                m_pendingStar = true;
            return;
        }
        flushBytes();
        switch (c.unicode()) {
        case '~':
            text(QString(QChar(0xA0)));
            break;
        case '_':
            text(QStringLiteral("\u2011"));
            break;
        case '-':
            break;  // optional hyphen
        // A backslash before a raw line end means the same as \par.
        case '\r':
        case '\n':
            paragraph();
            break;
        case '\t':
            text(QStringLiteral("\t"));
            break;
        default:
            text(QString(c));  // \\ \{ \} and anything else literal
        }
    }

    void apply(const QString& word, std::optional<int> param)
    {
        // A reference into the group stack: nothing called from here may push or pop a group while
        // it is in use.
        GroupState& st = state();
        const bool star = std::exchange(m_pendingStar, false);
        // The destinations handled by name come before the star test below, so that {\*\fldinst
        // ...} is read and not skipped as an unknown starred group.
        if (word == QLatin1String("fonttbl")) {
            st.destination = Destination::FontTable;
            return;
        }
        if (word == QLatin1String("colortbl")) {
            st.destination = Destination::ColorTable;
            m_colors.clear();
            m_colorPart = {};
            return;
        }
        if (word == QLatin1String("fldinst")) {
            st.destination = Destination::FieldInstruction;
            m_fieldInstruction.clear();
            return;
        }
        if (word == QLatin1String("fldrslt")) {
            st.destination = Destination::Text;
            st.fieldResult = true;
            // The target was set when the instruction group closed, so the instruction has to
            // precede the result. The anchor starts inside a paragraph and outside any span.
            if (!m_linkTarget.isEmpty() && !m_linkOpen) {
                closeSpan();
                openParagraph();
                if (m_html)
                    m_out += QLatin1String("<a href=\"") + attributeText(m_linkTarget) + QLatin1String("\">");
                m_linkOpen = true;
                m_linkHadText = false;
            }
            return;
        }
        if (word == QLatin1String("field")) {
            // Keeps the previous field's target from leaking into a field that has no instruction.
            m_linkTarget.clear();
            return;
        }
        // A starred word not handled above starts a destination the reader may ignore as a whole.
        // Inside a field instruction the star is disregarded, so the instruction's text is kept.
        if ((star && st.destination != Destination::FieldInstruction) || isSkippedDestination(word)) {
            st.destination = Destination::Skip;
            return;
        }
        // Raw data may contain braces and backslashes. This test stands before the table branches,
        // and it is reached inside skipped groups too, so the data is not left to be read as RTF.
        if (word == QLatin1String("bin")) {
            m_reader.binaryData(param.value_or(0));
            return;
        }
        if (st.destination == Destination::FontTable) {
            if (word == QLatin1String("f")) {
                // A new \f also ends an entry that lacked its semicolon: in \f0 Arial\f1 Times;
                // both fonts are stored.
                if (!m_fontName.isEmpty())
                    commitFont();
                m_fontIndex = param.value_or(0);
                m_fontCodePage = 0;
            } else if (word == QLatin1String("fcharset") && param && *param >= 0 && *param < 256) {
                const int cp = CodePageOfCharset(std::uint8_t(*param));
                // Zero leaves the choice to the document's code page when the charset means
                // "default" or its code page cannot be decoded.
                m_fontCodePage = cp == kDefaultCodePage || !isKnownCodePage(cp) ? 0 : cp;
            } else if (word == QLatin1String("cpg") && param && isKnownCodePage(*param)) {
                m_fontCodePage = *param;
            }
            // Words in the table describe fonts, not the text, and must not reach the formatting
            // branches below.
            return;
        }
        if (st.destination == Destination::ColorTable) {
            // The parts are gathered here and stored when the semicolon arrives as text.
            if (word == QLatin1String("red"))
                m_colorPart.red = param.value_or(0);
            else if (word == QLatin1String("green"))
                m_colorPart.green = param.value_or(0);
            else if (word == QLatin1String("blue"))
                m_colorPart.blue = param.value_or(0);
            return;
        }
        // An unknown code page is not stored, so the caller's fallback stays in force.
        if (word == QLatin1String("ansicpg") && param && isKnownCodePage(*param)) {
            m_ansiCodePage = *param;
        } else if (word == QLatin1String("uc")) {
            st.unicodeSkip = qMax(0, param.value_or(1));
        } else if (word == QLatin1String("u") && param) {
            flushBytes();
            unicodeChar(*param);
        } else if (word == QLatin1String("par") || word == QLatin1String("sect") || word == QLatin1String("page") ||
                   word == QLatin1String("row")) {
            paragraph();
        } else if (word == QLatin1String("line")) {
            // The break is written outside any span; the next text opens its span again.
            closeSpan();
            openParagraph();
            m_out += m_html ? QLatin1String("<br>") : QLatin1String("\r\n");
        } else if (word == QLatin1String("tab")) {
            text(QStringLiteral("\t"));
        } else if (word == QLatin1String("cell")) {
            // Table cells become tab-separated text, and \row ends the line like a paragraph.
            text(QStringLiteral(" \t"));
        } else if (word == QLatin1String("plain")) {
            // Also drops the font, so byte escapes after \plain use the document's code page until
            // the next \f.
            st.format = CharFormat{};
        } else if (word == QLatin1String("b")) {
            // The bare word switches the property on and a zero parameter switches it off: \b and
            // \b0. Italic and underline work alike.
            st.format.bold = param.value_or(1) != 0;
        } else if (word == QLatin1String("i")) {
            st.format.italic = param.value_or(1) != 0;
        } else if (word == QLatin1String("ul") || word == QLatin1String("uld") || word == QLatin1String("uldb") ||
                   word == QLatin1String("ulw") || word == QLatin1String("uldash") || word == QLatin1String("ulwave")) {
            st.format.underline = param.value_or(1) != 0;
        } else if (word == QLatin1String("ulnone")) {
            st.format.underline = false;
        } else if (word == QLatin1String("f")) {
            st.format.font = param.value_or(-1);
        } else if (word == QLatin1String("cf")) {
            st.format.color = param.value_or(0);
        } else if (word == QLatin1String("fs")) {
            st.format.halfPoints = param.value_or(0);
        } else if (const auto symbol = symbolOf(word)) {
            text(QString(QChar(*symbol)));
        }
    }

    void unicodeChar(int n)
    {
        // RTF writes the code unit as a signed 16-bit number, so values above 32767 arrive
        // negative: -3913 + 65536 = 61623, which is U+F0B7. The double modulo keeps any int in
        // range.
        text(QString(QChar(char16_t((n % 65536 + 65536) % 65536))));
        m_reader.skipUnicodeFallback(state().unicodeSkip);
    }

    // The one sink for decoded text, symbols and tabs. Only the Text destination reaches the
    // output; the others feed their tables or the field instruction, or drop the text.
    void text(QStringView t)
    {
        GroupState& st = state();
        switch (st.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            for (QChar c : t) {
                if (c == u';')
                    commitFont();
                else
                    m_fontName += c;
            }
            return;
        case Destination::ColorTable:
            // The semicolon ends an entry. In \colortbl;\red255\green0\blue0; the first one stores
            // index 0 with default parts and the second stores red as index 1, which \cf1 selects.
            // Cached tags contain colours, so they are discarded.
            if (t.contains(u';')) {
                m_spanTags.clear();
                m_colors.append(m_colorPart);
                m_colorPart = {};
            }
            return;
        case Destination::FieldInstruction:
            m_fieldInstruction += t;
            return;
        case Destination::Text:
            break;
        }
        if (t.isEmpty())
            return;
        openParagraph();
        if (!m_html) {
            m_out += t;
            m_linkHadText = m_linkHadText || m_linkOpen;
            return;
        }
        // An unformatted run also counts as an open span, though it has no tag, so plain text does
        // not start a new one for each token.
        if (!(st.format == m_spanFormat) || !m_spanOpen)
            openSpan(st.format);
        for (QChar c : t) {
            // A waiting high surrogate can only pair with the very next character; anything else
            // makes it a reference of its own, written first to keep the order.
            if (m_highSurrogate && !c.isLowSurrogate())
                flushHighSurrogate();
            // HTML collapses runs of spaces, so only the first stays plain: three spaces after a
            // letter become " &nbsp;&nbsp;". At a paragraph's start even the first is &nbsp;.
            if (c == u' ')
                m_out += m_lastWasSpace ? QLatin1String("&nbsp;") : QLatin1String(" ");
            else if (c == u'\t')
                m_out += QLatin1String("&nbsp;&nbsp;&nbsp; ");
            else if (const QLatin1String entity = foundation::markupEntity(c.unicode()); !entity.isEmpty())
                m_out += entity;
            else if (c.unicode() < 128)
                m_out += c;
            else
                appendReference(c);
            m_lastWasSpace = c == u' ';
        }
        if (m_linkOpen)
            m_linkHadText = true;
    }

    // A numeric character reference; the halves of a surrogate pair (which
    // may come from two \\u words) give one reference.
    void appendReference(QChar c)
    {
        if (m_highSurrogate && c.isLowSurrogate()) {
            appendCode(QChar::surrogateToUcs4(m_highSurrogate, c.unicode()));
            m_highSurrogate = 0;
            return;
        }
        flushHighSurrogate();
        if (c.isHighSurrogate())
            m_highSurrogate = c.unicode();
        else
            appendCode(c.unicode());
    }

    void flushHighSurrogate()
    {
        if (m_highSurrogate)
            appendCode(std::exchange(m_highSurrogate, 0));
    }

    void appendCode(char32_t code) { m_out += QLatin1String("&#") + QString::number(quint32(code)) + u';'; }

    // Stores the entry under its number, replacing an earlier one. Cached tags are keyed by font
    // number but contain the name, so they would be stale.
    void commitFont()
    {
        m_spanTags.clear();
        m_fonts.insert(m_fontIndex, Font{m_fontName.trimmed(), m_fontCodePage});
        m_fontName.clear();
    }

    // Called before any output, so a paragraph starts only when there is something to put in it.
    // Setting m_lastWasSpace makes a leading space visible.
    void openParagraph()
    {
        if (m_paragraphOpen)
            return;
        if (m_html)
            m_out += QLatin1String("<p>");
        m_paragraphOpen = true;
        m_lastWasSpace = true;
    }

    void closeParagraph()
    {
        if (!m_paragraphOpen)
            return;
        // Tags must nest, so the span ends before the paragraph.
        closeSpan();
        m_out += m_html ? QLatin1String("</p>\r\n") : QLatin1String("\r\n");
        m_paragraphOpen = false;
    }

    void paragraph()
    {
        // Paragraph marks inside tables, instructions and skipped groups leave no trace in the
        // output.
        if (state().destination != Destination::Text)
            return;
        if (m_linkOpen)
            return;  // a link spans no paragraphs; keep its text together
        openParagraph();
        // Browsers give an empty paragraph no height; the &nbsp; keeps a blank line visible.
        if (m_html && m_out.endsWith(QLatin1String("<p>")))
            m_out += QLatin1String("&nbsp;");
        closeParagraph();
    }

    // Starts a run and ends the one before. Building the style is costly next to looking it up, so
    // the tag is cached by format.
    void openSpan(const CharFormat& f)
    {
        closeSpan();
        m_spanFormat = f;
        // Packs the format into one number: bits 0 to 2 for the flags, then 16 bits each for font,
        // colour and size, starting at bits 3, 19 and 35. Bold in font 1 with nothing else set is
        // 1 + 8 = 9. The cast turns font -1 into 65535, so it cannot spill into the other fields.
        const quint64 key = quint64(f.bold) | quint64(f.italic) << 1 | quint64(f.underline) << 2 |
                            quint64(quint16(f.font)) << 3 | quint64(quint16(f.color)) << 19 |
                            quint64(quint16(f.halfPoints)) << 35;
        auto it = m_spanTags.constFind(key);
        if (it == m_spanTags.constEnd())
            it = m_spanTags.insert(key, spanTag(f));
        m_spanOpen = true;
        // An empty tag means no closing tag may be written later.
        m_spanTagged = !it->isEmpty();
        m_out += *it;
    }

    // The opening tag of a run in the format; empty for plain text.
    QString spanTag(const CharFormat& f) const
    {
        QStringList style;
        if (f.bold)
            style << QStringLiteral("font-weight: bold");
        if (f.italic)
            style << QStringLiteral("font-style: italic");
        if (f.underline)
            style << QStringLiteral("text-decoration: underline");
        // The name stands in single quotes in the style, so quotes within it are removed; they
        // would end the name early.
        if (const auto it = m_fonts.constFind(f.font); it != m_fonts.constEnd() && !it->name.isEmpty())
            style << QStringLiteral("font-family: '%1'").arg(QString(it->name).remove(u'\'').remove(u'"'));
        // RTF counts font sizes in half points: 21 gives 10.5pt.
        if (f.halfPoints > 0)
            style << QStringLiteral("font-size: %1pt").arg(f.halfPoints / 2.0);
        // Index 0 stands for the default colour and gets no style; an index beyond the table is
        // ignored.
        if (f.color > 0 && f.color < m_colors.size()) {
            const Rgb& rgb = m_colors[f.color];
            // The mask keeps each part to two hex digits: 255, 128, 0 gives #ff8000.
            style << QStringLiteral("color: #%1%2%3")
                         .arg(rgb.red & 0xFF, 2, 16, QChar(u'0'))
                         .arg(rgb.green & 0xFF, 2, 16, QChar(u'0'))
                         .arg(rgb.blue & 0xFF, 2, 16, QChar(u'0'));
        }
        if (style.isEmpty())
            return {};
        return QLatin1String("<span style=\"") + attributeText(style.join(QLatin1String("; "))) + QLatin1String("\">");
    }

    void closeSpan()
    {
        if (m_spanOpen && m_spanTagged)
            m_out += QLatin1String("</span>");
        m_spanOpen = false;
        m_spanTagged = false;
    }

    struct Rgb {
        int red = 0;
        int green = 0;
        int blue = 0;
    };

    // Limits the saved states, the root included, so memory does not grow with the nesting.
    static constexpr qsizetype kMaxDepth = 1000;

    RtfTokenReader m_reader;
    const qsizetype m_size;
    const int m_fallback;
    const bool m_html;
    QList<GroupState> m_groups;
    // Open groups beyond kMaxDepth, which have no state of their own.
    qsizetype m_flattened = 0;
    // Set by an opening brace and cleared by the next word, symbol, byte, line end or text.
    bool m_groupStart = false;
    bool m_pendingStar = false;
    int m_ansiCodePage = 0;
    QByteArray m_bytes;

    QHash<int, Font> m_fonts;
    // The number, code page and name of the font table entry being read, kept apart until
    // commitFont stores them together.
    int m_fontIndex = 0;
    int m_fontCodePage = 0;
    QString m_fontName;
    // Indexed by the \cf number, so the order of the entries matters.
    QList<Rgb> m_colors;
    Rgb m_colorPart;
    // Opening tags by packed format; the tables are read before the text.
    QHash<quint64, QString> m_spanTags;

    QString m_fieldInstruction;
    QString m_linkTarget;
    bool m_linkOpen = false;
    bool m_linkHadText = false;

    QString m_out;
    bool m_paragraphOpen = false;
    // A run is in progress; m_spanTagged tells whether it also has a tag to close.
    bool m_spanOpen = false;
    bool m_spanTagged = false;
    CharFormat m_spanFormat;
    bool m_lastWasSpace = true;
    // The first half of a surrogate pair waiting for the second, or 0.
    char16_t m_highSurrogate = 0;
};

}  // namespace

// Input that does not begin with the RTF signature gives an empty string, not an empty HTML page.
QString RtfToHtml(const QString& rtf, int fallbackCodePage)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return {};
    return Renderer(rtf, fallbackCodePage, Form::Html).run();
}

// Uses the same rendering, so destinations, code pages and fields are handled as for HTML; only
// the markup is left out. Non-ASCII characters stay as they are.
QString RtfToText(const QString& rtf, int fallbackCodePage)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return {};
    return Renderer(rtf, fallbackCodePage, Form::Text).run();
}

}  // namespace body
