#pragma once
// The three bodies of a mail: plain text, HTML and RTF, decoded to UTF-16.

#include "engine/body/html_body_decode.h"

#include <QByteArray>
#include <QString>

namespace body {

// Text, HTML (pure ASCII: non-ASCII characters are numeric references), RTF.
struct TMailBody {
    QString Text;
    QString HTML;
    QString RTF;  // decoded in the message's code page, for rendering
    // The RTF as the store holds it (decompressed): what the writer stores.
    // Its 8-bit text is in the code page the RTF itself names, which a
    // decode and a re-encode would not give back.
    QByteArray RTFBytes;
};

// What a message store yields for the bodies, before any decoding.
struct RawMailBody {
    QByteArray plainText;      // UTF-8
    QByteArray html;           // in the mail's own character set
    QByteArray rtf;            // decompressed
    int internetCodePage = 0;  // PR_INTERNET_CPID (0x3FDE), 0 when absent
    int messageCodePage = 0;   // the code page of its 8-bit strings as the item declares it, 0 when it does not
};

// The bodies decoded. HTML comes from the HTML body when there is one, else
// from HTML encapsulated in the RTF body, else from the RTF rendered as HTML.
// storeCodePage is the 8-bit code page of the store (the fallback where the
// message names none).
TMailBody BuildMailBody(const RawMailBody& raw, const QString& transportHeaders, int storeCodePage);

}  // namespace body
