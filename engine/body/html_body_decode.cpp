/*
 * Turns the bytes of an HTML body into ASCII HTML by trying the possible sources of a character
 * set in a fixed order and decoding with the first that answers. DecodeHtmlBody runs the steps:
 * decoded() picks the source and decodes, zero characters are removed, and what is left above
 * ASCII becomes numeric references. The search helpers return nothing, or 0 for the RTF, when
 * their source names no character set, which sends decoded() on to the next one.
 */
#include "engine/body/html_body_decode.h"

#include "engine/body/charset_detect.h"
#include "engine/body/code_page.h"
#include "engine/body/numeric_references.h"
#include "foundation/format/value_format.h"

#include <QRegularExpression>

#include <optional>

namespace body {
namespace {

// The name after the first "charset=" of the HTML's head: a first double
// quote is passed over; the name ends at a second quote, a blank, "/" or ">".
std::optional<QString> htmlCharset(const QByteArray& html)
{
    const QByteArrayView head = QByteArrayView(html).first(qMin<qsizetype>(html.size(), 8096));
    const qsizetype at = head.indexOf("charset=");
    if (at < 0)
        return std::nullopt;
    // In charset="utf-8" the first quote is passed over and the second ends the name. Only the
    // search for "charset=" is limited to the head; the name itself may run past it.
    QByteArray name;
    bool quoteSeen = false;
    for (qsizetype i = at + 8; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '"') {
            if (quoteSeen)
                break;
            quoteSeen = true;
            continue;
        }
        if (c == ' ' || c == '/' || c == '>')
            break;
        name.append(c);
    }
    return cleanCharsetName(QString::fromLatin1(name));
}

// A quoted header name ends at its closing quote: what follows it on the
// line ("; format=flowed", a comment) is not part of the name.
QString headerCharsetName(QStringView captured)
{
    return cleanCharsetName(foundation::ExtractQuoted(captured, u'"'));
}

std::optional<QString> headerCharset(const QString& headers)
{
    if (headers.isEmpty())
        return std::nullopt;
    static const QRegularExpression contentType(QStringLiteral("^Content-Type: text/html;(.*?)charset=(.*?)$"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::MultilineOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression encodedWord(QStringLiteral("=\\?(.*?)\\?"),
                                                QRegularExpression::MultilineOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
    // The HTML part's own Content-Type goes first. An encoded word such as "=?koi8-r?B?" speaks
    // only for the text of a header, so its koi8-r is the weaker hint.
    if (const auto m = contentType.match(headers); m.hasMatch())
        return headerCharsetName(m.capturedView(2));
    if (const auto m = encodedWord.match(headers); m.hasMatch())
        return headerCharsetName(m.capturedView(1));
    return std::nullopt;
}

int rtfCodePage(const QByteArray& rtf)
{
    const qsizetype at = QByteArrayView(rtf).first(qMin<qsizetype>(rtf.size(), 100)).indexOf("\\ansicpg");
    if (at < 0)
        return 0;
    // The number runs to the next backslash: "\ansicpg1251\deff0" gives 1251. Other text in
    // between makes the conversion fail and gives 0, which decoded() takes as no hint.
    qsizetype end = rtf.indexOf('\\', at + 8);
    if (end < 0)
        end = rtf.size();
    bool ok = false;
    const int codePage = rtf.mid(at + 8, end - at - 8).trimmed().toInt(&ok);
    return ok ? codePage : 0;
}

QString decoded(const QByteArray& html, const HtmlCharsetHints& hints)
{
    if (const auto name = htmlCharset(html))
        return DecodeCharset(html, *name, hints.fallbackCodePage);
    // A code page without a decoder is passed over here, whereas a name found in the HTML or the
    // headers ends the search even when it is unknown, and the fallback code page is used.
    if (hints.internetCodePage > 0 && isKnownCodePage(hints.internetCodePage))
        return decodeCodePage(html, hints.internetCodePage);
    if (const auto name = headerCharset(hints.transportHeaders))
        return DecodeCharset(html, *name, hints.fallbackCodePage);
    if (const int codePage = rtfCodePage(hints.rtf); codePage > 0)
        return decodeCodePage(html, isKnownCodePage(codePage) ? codePage : hints.fallbackCodePage);
    return DetectCharsetAndDecode(html, decodeCodePage(html, hints.fallbackCodePage));
}

}  // namespace

QString DecodeCharset(const QByteArray& bytes, QStringView name, int fallbackCodePage)
{
    const QString clean = cleanCharsetName(name);
    return DecodeBytes(bytes, clean.isEmpty() ? std::nullopt : DecoderOfCharset(clean), fallbackCodePage);
}

QString DecodeHtmlBody(const QByteArray& html, const HtmlCharsetHints& hints)
{
    if (html.isEmpty())
        return {};
    QString text = decoded(html, hints);
    // A NUL carries nothing in HTML and ends the text for many readers.
    text.remove(QChar(0));
    return HtmlEncodeNonAscii(text);
}

}  // namespace body
