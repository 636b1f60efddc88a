#pragma once
// Mails, meetings and mails embedded as attachments.

#include "engine/ost/detail_item.h"
#include "engine/ost/mail_item_body.h"
#include "engine/ost/mail_recipient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

enum class TMailDate : std::uint8_t { mdClientSubmit, mdDelivery, mdCreation, mdModification };

enum class BodyKind : std::uint8_t { PlainText, Html, Rtf };

// The raw bytes of one body of a message (up to the first zero byte); empty
// when it is missing or unreadable. Plain text comes as UTF-8, HTML in its own
// character set, RTF decompressed.
QByteArray readMessageBody(libpff_item_t* message, BodyKind kind);

class TPSTMailItem : public TPSTDetailItem {
public:
    TPSTMailItem(TItemHost* owner, PffItemPtr item, int index);
    ~TPSTMailItem() override;

    QString Subject() const;
    const TMailRecipient& Sender();
    const TRecipientList& Recipients(TRecipientType type);
    void FillRecipients();
    // The rows of the recipient table that hold recipients of that type, in
    // their order; read once, a few bytes a recipient.
    const std::vector<int>& RecipientRows(TRecipientType type);
    // The recipient in that row of the recipient table, read from the row
    // alone (`row`, given, holds what was read); nullopt for a row without
    // a type.
    std::optional<TMailRecipient> ReadRecipient(int set, ItemRecords* row = nullptr);
    bool RecipientsResolved() const { return FRecipientsReady; }
    // Local time; invalid when the mail has no such date.
    QDateTime Date(TMailDate which);
    QString Headers() const;
    QString Description() const;
    void ResolveFields() override;

    // The decoded bodies, read once (see mail_body.h).
    const TMailBody& Body();
    // The body record as it stands (null before Body or an expansion set it).
    TMailBody* bodyRecord() { return FBody.get(); }
    // The record, created empty when missing (for container expansion).
    TMailBody& ensureBodyRecord();

    // Raw inputs of body decoding.
    QByteArray plainTextBodyBytes() const { return readMessageBody(item(), BodyKind::PlainText); }
    QByteArray htmlBodyBytes() const { return readMessageBody(item(), BodyKind::Html); }
    QByteArray rtfBodyBytes() const { return readMessageBody(item(), BodyKind::Rtf); }

private:
    std::unique_ptr<TMailBody> FBody;
    std::unique_ptr<std::array<TRecipientList, kRecipientTypeCount>> FRecipients;
    std::unique_ptr<std::array<std::vector<int>, kRecipientTypeCount>> FRecipientRows;
    std::unique_ptr<std::array<QDateTime, 4>> FDate;
    std::unique_ptr<TMailRecipient> FSender;
    bool FRecipientsReady = false;
};

class TPSTMeetingItem : public TPSTMailItem {
public:
    using TPSTMailItem::TPSTMailItem;
    QDateTime AppoitmentStart() const;
    QDateTime AppoitmentEnd() const;
    QString Location() const;
};

// A mail carried by an attachment. It has no folder slot: the attachment owns
// it, so AddRef, Release and Free do nothing.
class TPSTAttachMailItem : public TPSTMailItem {
public:
    // Borrows the folder of the outermost message, for its lock.
    TPSTAttachMailItem(TItemHost* lockProvider, PffItemPtr item, int index);
    TItemHost* GetLockProvider() const override { return FLockProvider; }
    void AddRef() override {}
    void Release(int) override {}
    void Free() override {}
    // The display name of the embedded message; its subject when that is empty.
    QString Name() const;

private:
    TItemHost* FLockProvider;
};

}  // namespace engine
