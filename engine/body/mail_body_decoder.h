#pragma once
// The body decoder that the converter installs on an OST file
// (TPSTFile::setBodyDecoder): bodies read with their full sizes, character
// sets found and decoded, HTML taken, extracted or rendered.

#include "engine/ost/mail_body.h"

namespace engine {
class TPSTFile;
}

namespace body {

class TMailBodyDecoder final : public engine::IMailBodyDecoder {
public:
    // The file (which owns the decoder) gives the fallback code page.
    explicit TMailBodyDecoder(const engine::TPSTFile* file) : m_file(file) {}

    engine::TMailBody decodeBody(engine::TPSTMailItem& mail) override;
    QString rtfToHtml(const QString& rtf) override;

private:
    // The file's 8-bit code page: the fallback where a message names none.
    int storeCodePage() const;

    const engine::TPSTFile* m_file;
};

// Installs a TMailBodyDecoder on the file.
void installMailBodyDecoder(engine::TPSTFile& file);

}  // namespace body
