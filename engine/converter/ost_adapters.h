#pragma once
// The OST mail's recipients and attachments as the PST writer takes them.

#include "engine/ost/mail_recipient.h"
#include "engine/writer/pst_import.h"

#include <memory>
#include <vector>

namespace engine {

class TPSTAttachItem;
class TPSTMailItem;

// One recipient list of an OST mail (not owned).
class TOSTRecipientList final : public IPSTRecipients {
public:
    explicit TOSTRecipientList(const TRecipientList& list) : FList(list) {}
    TPSTRecipient GetItem(int index) override;
    int Count() override { return FList.Count(); }

private:
    TRecipientList FList;
};

// One attachment of an OST mail (not owned); an attached mail travels as an
// embedded message.
class TPSTAttach final : public IPSTAttach {
public:
    explicit TPSTAttach(TPSTAttachItem& attach) : FAttach(attach) {}
    QString FileName() override;
    QString ContentID() override;
    QIODevice* Stream() override;
    std::shared_ptr<Embedded> EmbeddedMessage() override;

private:
    TPSTAttachItem& FAttach;
};

// Every attachment of an OST mail as stored (MIME and TNEF containers are
// not expanded); empty slots are left out.
class TPSTAttachments final : public IPSTAttaches {
public:
    explicit TPSTAttachments(TPSTMailItem& mail);
    std::shared_ptr<IPSTAttach> GetItem(int index) override { return FList.at(std::size_t(index)); }
    int Count() override { return int(FList.size()); }

private:
    std::vector<std::shared_ptr<IPSTAttach>> FList;
};

// What the writer takes for a mail: its RFC 822 lines, recipients, the "RTF",
// "read" and "received" fields and its attachments (also for embedded mails).
struct TMailParts {
    QStringList lines;
    TPSTRecipients recipients;
    TPSTFields fields;
    std::shared_ptr<IPSTAttaches> attaches;
};
TMailParts BuildMailParts(TPSTMailItem& mail);

TPSTRecipient SenderOf(TPSTMailItem& mail);

}  // namespace engine
