#include "engine/body/mail_body_decoder.h"

#include "engine/body/code_page.h"
#include "engine/body/mail_body_reader.h"
#include "engine/body/rtf_to_html.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"

#include <memory>

namespace body {

int TMailBodyDecoder::storeCodePage() const
{
    const int codePage = m_file ? m_file->Codepage() : 0;
    return codePage > 0 && isKnownCodePage(codePage) ? codePage : kWesternCodePage;
}

engine::TMailBody TMailBodyDecoder::decodeBody(engine::TPSTMailItem& mail)
{
    // Read here rather than through the item's raw accessors: a body is taken
    // with its whole size, zero bytes and all.
    return ReadMailBody(mail.item(), mail.Headers(), storeCodePage());
}

QString TMailBodyDecoder::rtfToHtml(const QString& rtf) { return RtfToHtml(rtf, storeCodePage()); }

void installMailBodyDecoder(engine::TPSTFile& file)
{
    file.setBodyDecoder(std::make_shared<TMailBodyDecoder>(&file));
}

}  // namespace body
