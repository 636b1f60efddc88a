#pragma once
// The OST mail's recipients and attachments as the PST writer takes them.

#include "engine/ost/mail_recipient.h"
#include "engine/writer/pst_import.h"

#include <memory>
#include <vector>

namespace engine {

class TPSTAttachItem;
class TPSTDetailItem;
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

// Attachments that could not be read and were left out, one text each
// naming the attachment and why; shared by an item's attachments at every depth.
using TAttachWarnings = std::shared_ptr<QStringList>;

// One attachment of an OST item (not owned); an attached mail travels as an
// embedded message. An attachment whose data cannot be read, from the start
// or part way, is left out with a warning.
class TPSTAttach final : public IPSTAttach {
public:
    TPSTAttach(TPSTAttachItem& attach, TAttachWarnings warnings) : FAttach(attach), FWarnings(std::move(warnings)) {}
    QString FileName() override;
    QString ContentID() override;
    QIODevice* Stream() override;
    bool LeaveOut(const QString& reason) override;
    std::shared_ptr<Embedded> EmbeddedMessage() override;
    std::uint32_t SourceIdentity() override;

private:
    void warn(const QString& reason);

    TPSTAttachItem& FAttach;
    TAttachWarnings FWarnings;
};

// Every attachment of an OST item as stored (MIME and TNEF containers are
// not expanded); empty slots are left out, and a contact's photo, which
// travels in the contact's text. With `source`, each attachment's own
// properties (an attached mail's whole item) are read into it, one for one.
class TPSTAttachments final : public IPSTAttaches {
public:
    TPSTAttachments(TPSTDetailItem& item, TAttachWarnings warnings, rdo::SourceItem* source = nullptr);
    std::shared_ptr<IPSTAttach> GetItem(int index) override { return FList.at(std::size_t(index)); }
    int Count() override { return int(FList.size()); }

private:
    std::vector<std::shared_ptr<IPSTAttach>> FList;
};

// The properties of an item as the source holds them, with its recipient
// rows; its attachments are added by TPSTAttachments. Values the file names
// but cannot give are left out, each with a warning when `warnings` is given.
rdo::SourceItem ReadSourceItem(TPSTDetailItem& item, QStringList* warnings = nullptr);

// What the writer takes for a mail: its RFC 822 lines, recipients, the "RTF",
// "read" and "received" fields and its attachments (also for embedded mails),
// with the source's own properties when `withSource` (an embedded mail's
// come with its parent's).
struct TMailParts {
    QStringList lines;
    TPSTRecipients recipients;
    TPSTFields fields;
    std::shared_ptr<IPSTAttaches> attaches;
    rdo::SourceItem source;
    TAttachWarnings warnings;
};
TMailParts BuildMailParts(TPSTMailItem& mail, bool withSource = true, TAttachWarnings warnings = {});

TPSTRecipient SenderOf(TPSTMailItem& mail);

}  // namespace engine
