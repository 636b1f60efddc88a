#pragma once
// Decoding an HTML body stored as bytes of whatever character set the mail
// used, into pure ASCII HTML.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace body {

// Where the character set of an HTML body may be found, besides the HTML.
struct HtmlCharsetHints {
    int internetCodePage = 0;     // PR_INTERNET_CPID, 0 when absent
    QString transportHeaders;     // PR_TRANSPORT_MESSAGE_HEADERS
    QByteArray rtf;               // the decompressed RTF body ("\ansicpgN")
    int fallbackCodePage = 1252;  // the message's or the store's code page
};

// Bytes decoded with a named character set; an empty or unknown name gives
// the fallback code page. Undecodable bytes are dropped.
QString DecodeCharset(const QByteArray& bytes, QStringView name, int fallbackCodePage);

// The HTML body decoded with the first character set found in: the HTML's own
// "charset=", PR_INTERNET_CPID, the transport headers, the RTF header; else by
// detection. Every non-ASCII character of the result is a numeric reference.
QString DecodeHtmlBody(const QByteArray& html, const HtmlCharsetHints& hints);

}  // namespace body
