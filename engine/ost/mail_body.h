#pragma once
// The three body texts of a mail, and the seam to the code that decodes them.
//
// The OST model reads the raw bodies (TPSTMailItem::plainTextBodyBytes and
// friends, the transport headers and the code page properties); turning them
// into TMailBody (character sets, RTF-encapsulated HTML, RTF rendering) is the
// body decoder's work. The converter installs one on the file
// (TPSTFile::setBodyDecoder); without it a mail's Body() gives the plain text
// and the raw HTML and RTF as UTF-8.

#include <QByteArray>
#include <QString>

namespace engine {

class TPSTMailItem;

struct TMailBody {
    QString Text;
    QString HTML;
    QString RTF;  // decoded in the message's code page, for rendering
    // The RTF as the store holds it (decompressed): what the writer stores.
    // Its 8-bit text is in the code page the RTF itself names, which a
    // decode and a re-encode would not give back.
    QByteArray RTFBytes;
};

class IMailBodyDecoder {
public:
    virtual ~IMailBodyDecoder() = default;
    // The bodies of a mail, read through its raw accessors.
    virtual TMailBody decodeBody(TPSTMailItem& mail) = 0;
    // RTF rendered as HTML (contact notes without a plain-text body).
    virtual QString rtfToHtml(const QString& rtf) = 0;
};

}  // namespace engine
