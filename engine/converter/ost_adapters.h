#pragma once
// The OST mail's recipients and attachments as the PST writer takes them.

#include "engine/ost/mail_recipient.h"
#include "engine/writer/pst_import.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class TPSTAttachItem;
class TPSTDetailItem;
class TPSTMailItem;

// What of a mail's recipients and attachments could not be read and was
// left out, one text each naming the element and why; shared by an item's
// lists at every depth.
using TAttachWarnings = std::shared_ptr<QStringList>;

// The recipients of one type of an OST mail, each read from its row of the
// mail's recipient table when it is asked for: the list holds a row number
// each. With a source code page each recipient carries its own source row
// (TPSTRecipient::Source) from that read, its 8-bit strings in that code
// page, what cannot be read of it said in `warnings`; `keepAlive` holds
// the mail.
class TOSTRecipientList final : public IPSTRecipients {
public:
    TOSTRecipientList(TPSTMailItem& mail, TRecipientType type, std::optional<int> sourceCodePage,
                      TAttachWarnings warnings, std::shared_ptr<void> keepAlive);
    // Nullopt, with a warning, for a row that cannot be read again.
    std::optional<TPSTRecipient> GetItem(int index) override;
    int Count() override { return int(FRows.size()); }

private:
    TPSTMailItem& FMail;
    std::vector<int> FRows;
    std::optional<int> FSourceCodePage;
    TAttachWarnings FWarnings;
    std::shared_ptr<void> FKeepAlive;
};

// The mail's sender and its To, Cc and Bcc lists; with `sourceCodePage`
// each recipient with its own source row (see TOSTRecipientList).
TPSTRecipients MailRecipients(TPSTMailItem& mail, TAttachWarnings warnings = {},
                              std::optional<int> sourceCodePage = std::nullopt, std::shared_ptr<void> keepAlive = {});

// One attachment of an OST item; an attached mail travels as an embedded
// message. An attachment whose data cannot be read, from the start or part
// way, is left out with a warning.
class TPSTAttach final : public IPSTAttach {
public:
    // Borrows the attachment (one of its item's kept list).
    TPSTAttach(TPSTAttachItem& attach, TAttachWarnings warnings) : FAttach(attach), FWarnings(std::move(warnings)) {}
    // Owns the attachment, opened for this one use and let go with it; with
    // `sourceCodePage` (the code page of its message's 8-bit strings) it
    // carries its own source properties (OwnSource), read when first asked
    // for. `keepAlive` holds what the attachment was opened from.
    TPSTAttach(std::shared_ptr<TPSTAttachItem> attach, TAttachWarnings warnings, std::optional<int> sourceCodePage,
               std::shared_ptr<void> keepAlive);
    QString FileName() override;
    QString ContentID() override;
    QIODevice* Stream() override;
    bool LeaveOut(const QString& reason) override;
    std::shared_ptr<Embedded> EmbeddedMessage() override;
    std::uint32_t SourceIdentity() override;
    std::shared_ptr<const rdo::SourceAttachment> OwnSource() override;

private:
    void warn(const QString& reason);

    std::shared_ptr<void> FKeepAlive;
    std::shared_ptr<TPSTAttachItem> FOwned;
    TPSTAttachItem& FAttach;
    TAttachWarnings FWarnings;
    std::optional<int> FSourceCodePage;
    std::shared_ptr<const rdo::SourceAttachment> FSource;
    bool FSourceRead = false;
};

// Every attachment of an OST item as stored (MIME and TNEF containers are
// not expanded), a contact's photo among them, which travels in the
// contact's text. A mail's or an appointment's attachments are opened one
// at a time, each when the writer asks for it and let go with it, and carry
// their own source properties when `source` is given (an attached mail's
// whole item with them); `source` gets none. A contact's list, expanded
// for its photo, is kept and its attachments' properties are added to
// `source`, one for one.
class TPSTAttachments final : public IPSTAttaches {
public:
    TPSTAttachments(TPSTDetailItem& item, TAttachWarnings warnings, rdo::SourceItem* source = nullptr);
    // Opened one at a time, with their own source properties when
    // `sourceCodePage` is given; `keepAlive` holds the item.
    TPSTAttachments(TPSTDetailItem& item, TAttachWarnings warnings, std::optional<int> sourceCodePage,
                    std::shared_ptr<void> keepAlive);
    std::shared_ptr<IPSTAttach> GetItem(int index) override;
    int Count() override;

private:
    void openEach(TAttachWarnings warnings, std::optional<int> sourceCodePage, std::shared_ptr<void> keepAlive);

    // A kept list.
    std::vector<std::shared_ptr<IPSTAttach>> FList;
    // Opened one at a time.
    TPSTDetailItem* FItem = nullptr;
    std::shared_ptr<void> FKeepAlive;
    TAttachWarnings FWarnings;
    std::optional<int> FSourceCodePage;
    int FOwnerCodePage = 0;
    int FCount = 0;
};

// The properties of an item as the source holds them, with its recipient
// rows when `withRecipients` (a mail's and a meeting's come with their
// recipients instead, see MailRecipients); a contact's attachments are
// added by TPSTAttachments. Values the file names but cannot give are left
// out, each with a warning when `warnings` is given.
rdo::SourceItem ReadSourceItem(TPSTDetailItem& item, QStringList* warnings = nullptr, bool withRecipients = true);
// The code page the item's 8-bit strings are in: the one its source
// properties declare, else its store's.
int SourceCodePage(TPSTDetailItem& item, const rdo::SourceItem& source);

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
