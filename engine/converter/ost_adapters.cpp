#include "engine/converter/ost_adapters.h"

#include "engine/mail/eml_builder.h"
#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"

namespace engine {

namespace {

constexpr std::uint32_t kPidTagMessageFlags = 0x0E07;
constexpr std::uint32_t kMessageFlagRead = 0x0001;  // MSGFLAG_READ

}  // namespace

TPSTRecipient TOSTRecipientList::GetItem(int index)
{
    const TMailRecipient& r = FList.GetItem(index);
    return {r.DisplayName, r.EMail, r.AddrType};
}

QString TPSTAttach::FileName()
{
    return FAttach.FileName();
}

QString TPSTAttach::ContentID()
{
    return FAttach.ContentID();
}

QIODevice* TPSTAttach::Stream()
{
    return &FAttach.Content();
}

std::shared_ptr<IPSTAttach::Embedded> TPSTAttach::EmbeddedMessage()
{
    TPSTAttachMailItem* mail = FAttach.AsMailItem();
    if (!mail)
        return nullptr;
    TMailParts parts = BuildMailParts(*mail);
    auto embedded = std::make_shared<Embedded>();
    embedded->lines = std::move(parts.lines);
    embedded->recipients = std::move(parts.recipients);
    embedded->fields = std::move(parts.fields);
    embedded->attaches = std::move(parts.attaches);
    embedded->displayName = mail->Subject();
    return embedded;
}

TPSTAttachments::TPSTAttachments(TPSTMailItem& mail)
{
    TAttachList& list = mail.Attaches(false);
    const int count = list.Count();
    for (int i = 0; i < count; ++i) {
        if (TPSTAttachItem* attach = list.GetAttach(i))
            FList.push_back(std::make_shared<TPSTAttach>(*attach));
    }
}

TPSTRecipient SenderOf(TPSTMailItem& mail)
{
    const TMailRecipient& sender = mail.Sender();
    return {sender.DisplayName, sender.EMail, sender.AddrType};
}

TMailParts BuildMailParts(TPSTMailItem& mail)
{
    TMailParts parts;
    const TMailBody& body = mail.Body();
    const TMailRecipient& sender = mail.Sender();

    EmlContent eml;
    eml.senderName = sender.DisplayName.isEmpty() ? sender.RecipientDisplayName : sender.DisplayName;
    eml.senderAddress = sender.EMail;
    eml.subject = mail.Subject();
    eml.date = mail.Date(TMailDate::mdClientSubmit);
    eml.textBody = body.Text;
    eml.htmlBody = body.HTML;
    parts.lines = buildEml(eml);

    parts.fields.Add(QStringLiteral("RTF"), body.RTFBytes);
    const QDateTime received = mail.Date(TMailDate::mdDelivery);
    if (received.isValid())
        parts.fields.Add(QStringLiteral("received"), received);
    if (std::optional<std::uint32_t> flags = readEntry32(mail.item(), 0, kPidTagMessageFlags))
        parts.fields.Add(QStringLiteral("read"), (*flags & kMessageFlagRead) != 0);

    parts.recipients.FSender = SenderOf(mail);
    parts.recipients.FTo = std::make_shared<TOSTRecipientList>(mail.Recipients(TRecipientType::rtTo));
    parts.recipients.FCC = std::make_shared<TOSTRecipientList>(mail.Recipients(TRecipientType::rtCC));
    parts.recipients.FBCC = std::make_shared<TOSTRecipientList>(mail.Recipients(TRecipientType::rtBCC));
    parts.attaches = std::make_shared<TPSTAttachments>(mail);
    return parts;
}

}  // namespace engine
