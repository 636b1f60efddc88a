/*
 * Builds the three bodies of a mail from its stored bytes. The fallback code page is settled
 * first, because the HTML, the RTF and the HTML made from RTF all depend on it. The RTF bytes
 * serve twice: as a hint for the character set of the HTML body, and as the source of the HTML
 * when that body is empty.
 */
#include "engine/body/mail_body.h"

#include "engine/body/code_page.h"
#include "engine/body/rtf_html_extract.h"
#include "engine/body/rtf_to_html.h"

namespace body {
namespace {

// Stored bodies often end with the string terminator; zero bytes inside are
// kept (a UTF-16 body is full of them) and removed only from decoded text.
QByteArray withoutTrailingZeros(const QByteArray& bytes)
{
    qsizetype size = bytes.size();
    while (size > 0 && bytes[size - 1] == '\0')
        --size;
    return bytes.left(size);
}

int usableCodePage(int preferred, int otherwise)
{
    // 1200 and 1201 are the Windows numbers of UTF-16, which cannot describe 8-bit strings.
    if (preferred > 0 && preferred != 1200 && preferred != 1201 && isKnownCodePage(preferred))
        return preferred;
    if (otherwise > 0 && isKnownCodePage(otherwise))
        return otherwise;
    return kWesternCodePage;
}

}  // namespace

TMailBody BuildMailBody(const RawMailBody& raw, const QString& transportHeaders, int storeCodePage)
{
    const int fallback = usableCodePage(raw.messageCodePage, storeCodePage);
    TMailBody body;
    body.Text = QString::fromUtf8(withoutTrailingZeros(raw.plainText));
    body.Text.remove(QChar(0));

    const QByteArray rtf = withoutTrailingZeros(raw.rtf);
    HtmlCharsetHints hints;
    hints.internetCodePage = raw.internetCodePage;
    hints.transportHeaders = transportHeaders;
    hints.rtf = rtf;
    hints.fallbackCodePage = fallback;
    body.HTML = DecodeHtmlBody(withoutTrailingZeros(raw.html), hints);

    body.RTFBytes = rtf;
    body.RTF = decodeCodePage(rtf, fallback);
    // An HTML body of nothing but zero bytes has become empty by now, so it too is replaced from
    // the RTF.
    if (!body.RTF.isEmpty() && body.HTML.isEmpty()) {
        if (body.RTF.contains(QLatin1String("\\fromhtml")))
            body.HTML = ExtractHtmlFromRtf(body.RTF, fallback);
        else
            body.HTML = RtfToHtml(body.RTF, fallback);
    }
    return body;
}

}  // namespace body
