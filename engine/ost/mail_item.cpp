/*
 * Turns the records of a message item into its subject, sender, recipients, dates and bodies.
 * Sender, recipients, dates and bodies are read on first use and then kept in the item, while
 * subject, headers and description are read again at each call. Recipients take two passes over
 * their table: RecipientRows sorts the row numbers by type, then ReadRecipient reads one row in
 * full, either for FillRecipients or for a caller that wants single rows. ResolveFields fills the
 * sender, recipient and date caches under the host's lock and leaves the bodies to Body().
 */
#include "engine/ost/mail_item.h"

#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_body_reader.h"
#include "platform/mapi_tags/long_ids.h"
#include "platform/mapi_tags/property_tags.h"

#include <QMutexLocker>

namespace engine {

namespace {

// Bodies larger than this are treated as unreadable (a damaged size field).
constexpr size_t kMaxBodySize = size_t(256) << 20;

// Compared case-sensitively, and spelled as NormalizeDisplayName expects it, which leaves any
// other address type alone.
const QLatin1String kSmtp("SMTP");

// The named property read as an item's description, by its long id, as
// libpff takes it.
constexpr std::uint32_t kDescriptionLid = 0x8027;

}  // namespace

QByteArray readMessageBody(libpff_item_t* message, BodyKind kind)
{
    if (!message)
        return {};
    ErrorSlot error;
    size_t size = 0;
    int sized = -1;
    switch (kind) {
    case BodyKind::PlainText:
        sized = libpff_message_get_plain_text_body_size(message, &size, error.out());
        break;
    case BodyKind::Html:
        sized = libpff_message_get_html_body_size(message, &size, error.out());
        break;
    case BodyKind::Rtf:
        sized = libpff_message_get_rtf_body_size(message, &size, error.out());
        break;
    }
    // Checked before the buffer is made, so a damaged size field cannot ask for a huge allocation.
    if (sized != 1 || size == 0 || size > kMaxBodySize)
        return {};
    // One byte more than libpff is told of: it stays zero, so the search below finds an end even
    // in a body without a terminator.
    QByteArray buffer(static_cast<qsizetype>(size) + 1, '\0');
    auto* data = reinterpret_cast<uint8_t*>(buffer.data());
    int read = -1;
    switch (kind) {
    case BodyKind::PlainText:
        read = libpff_message_get_plain_text_body(message, data, size, error.out());
        break;
    case BodyKind::Html:
        read = libpff_message_get_html_body(message, data, size, error.out());
        break;
    case BodyKind::Rtf:
        read = libpff_message_get_rtf_body(message, data, size, error.out());
        break;
    }
    if (read != 1)
        return {};
    // Cuts at the first zero byte: a size of 6 holding "Hello" and its terminator gives 5 bytes.
    // Body() does not come through here and keeps such bytes.
    const qsizetype zero = buffer.indexOf('\0');
    buffer.truncate(zero < 0 ? static_cast<qsizetype>(size) : std::min<qsizetype>(zero, static_cast<qsizetype>(size)));
    return buffer;
}

TPSTMailItem::TPSTMailItem(TItemHost* owner, PffItemPtr item, int index) : TPSTDetailItem(owner, std::move(item), index)
{
}

TPSTMailItem::~TPSTMailItem() = default;

QString TPSTMailItem::Subject() const
{
    return trimmedName(subjectText(ReadEntryUTF16(records(), 0, mapi::PidTagSubject.id)));
}

const TMailRecipient& TPSTMailItem::Sender()
{
    if (FSender)
        return *FSender;
    auto sender = std::make_unique<TMailRecipient>();
    sender->RecipientDisplayName = ReadEntryUTF8(records(), 0, mapi::PidTagSenderName.id);
    sender->AddrType = ReadEntryUTF16(records(), 0, mapi::PidTagSenderAddressType.id);
    // An SMTP sender skips the search and takes its address from the sender email property further
    // down.
    if (sender->AddrType != kSmtp) {
        // Exchange senders: the SMTP form is in one of these, when at all.
        for (const std::uint32_t id : {mapi::PidTagSenderSmtpAddress.id, mapi::PidTagSentRepresentingSmtpAddress.id,
                                       mapi::PidTagOriginalSenderSmtpAddress.id}) {
            const QString address = ReadEntryUTF16(records(), 0, id);
            if (address.isEmpty())
                continue;
            // The first property that is not empty ends the search, whether or not it holds an
            // "@". Without one, type and address stay as they were, and the sender email property
            // supplies the address.
            if (address.contains(QLatin1Char('@'))) {
                sender->AddrType = kSmtp;
                sender->EMail = address;
            }
            break;
        }
    }
    if (sender->EMail.isEmpty())
        sender->EMail = ReadEntryUTF8(records(), 0, mapi::PidTagSenderEmailAddress.id);
    // Both names are equal here, so normalizing changes something only for an SMTP sender without
    // a name: the address then becomes the display name.
    sender->DisplayName = sender->RecipientDisplayName;
    sender->NormalizeDisplayName();
    FSender = std::move(sender);
    return *FSender;
}

namespace {

// The rows of the message's recipient table; 0 without one.
int recipientRowCount(libpff_item_t* table)
{
    ErrorSlot slot;
    int rows = 0;
    // A failed or negative count also gives 0, so the loop over the rows does not run.
    if (!table || libpff_item_get_number_of_record_sets(table, &rows, slot.out()) != 1 || rows < 0)
        return 0;
    return rows;
}

}  // namespace

std::optional<TMailRecipient> TPSTMailItem::ReadRecipient(int set, ItemRecords* read)
{
    // Row by row: a table of many recipients is never held read whole.
    ItemRecords row = ItemRecords::readSet(recipientTable(), set);
    if (!readEntry32(row, set, mapi::PidTagRecipientType.id))
        return std::nullopt;
    // A recipient row declares no code page: its message's holds.
    const int codePage = declaredCodePage(records());
    TMailRecipient r;
    r.DisplayName = ReadEntryUTF16(row, set, mapi::PidTagDisplayName.id, codePage);
    r.RecipientDisplayName = ReadEntryUTF16(row, set, mapi::PidTagRecipientDisplayName.id, codePage);
    r.AddrType = ReadEntryUTF16(row, set, mapi::PidTagAddressType.id, codePage);
    if (r.AddrType != kSmtp) {
        // Only an address that was found makes the recipient SMTP.
        const QString smtp = ReadEntryUTF16(row, set, mapi::PidTagSmtpAddress.id, codePage);
        if (!smtp.isEmpty()) {
            r.EMail = smtp;
            r.AddrType = kSmtp;
        }
    }
    // Reached with an empty address by SMTP rows and by others without an SMTP address; the latter
    // keep their own type, and their address may then be in another form than SMTP.
    if (r.EMail.isEmpty())
        r.EMail = ReadEntryUTF16(row, set, mapi::PidTagEmailAddress.id, codePage);
    r.NormalizeDisplayName();
    // Handed over last, since every field above is read from the row.
    if (read)
        *read = std::move(row);
    return r;
}

void TPSTMailItem::FillRecipients()
{
    if (FRecipients)
        return;
    // Set before the lists are filled, so it only stops a second fill; FRecipientsReady is what
    // tells that filling is done.
    FRecipients = std::make_unique<std::array<TRecipientList, kRecipientTypeCount>>();
    for (int type = 0; type < kRecipientTypeCount; ++type)
        for (int set : RecipientRows(static_cast<TRecipientType>(type)))
            if (std::optional<TMailRecipient> r = ReadRecipient(set))
                (*FRecipients)[type].Add(set) = std::move(*r);
    FRecipientsReady = true;
}

const std::vector<int>& TPSTMailItem::RecipientRows(TRecipientType type)
{
    // One pass sorts the rows for all types. Rows of type 1, 2, 1 and one without a type give To
    // {0, 2} and CC {1}; the last row is in no list.
    if (!FRecipientRows) {
        FRecipientRows = std::make_unique<std::array<std::vector<int>, kRecipientTypeCount>>();
        libpff_item_t* table = recipientTable();
        const int rows = recipientRowCount(table);
        for (int set = 0; set < rows; ++set)
            if (const auto value = readEntry32(ItemRecords::readSet(table, set), set, mapi::PidTagRecipientType.id))
                (*FRecipientRows)[static_cast<int>(recipientTypeOf(*value))].push_back(set);
    }
    return (*FRecipientRows)[static_cast<int>(type)];
}

const TRecipientList& TPSTMailItem::Recipients(TRecipientType type)
{
    FillRecipients();
    return (*FRecipients)[static_cast<int>(type)];
}

QDateTime TPSTMailItem::Date(TMailDate which)
{
    if (!FDate) {
        // The order must follow TMailDate, whose value is the index below. All four are read at
        // once, whichever is asked for.
        FDate = std::make_unique<std::array<QDateTime, 4>>();
        (*FDate)[0] = ReadEntryDate(records(), 0, mapi::PidTagClientSubmitTime.id);
        (*FDate)[1] = ReadEntryDate(records(), 0, mapi::PidTagMessageDeliveryTime.id);
        (*FDate)[2] = ReadEntryDate(records(), 0, mapi::PidTagCreationTime.id);
        (*FDate)[3] = ReadEntryDate(records(), 0, mapi::PidTagLastModificationTime.id);
    }
    return (*FDate)[static_cast<int>(which)];
}

QString TPSTMailItem::Headers() const
{
    return ReadEntryUTF8(records(), 0, mapi::PidTagTransportMessageHeaders.id);
}

QString TPSTMailItem::Description() const
{
    return ReadEntryUTF8(records(), 0, kDescriptionLid);
}

void TPSTMailItem::ResolveFields()
{
    // Held until the end of the method. The host comes from a virtual call, so an embedded mail
    // locks the folder it borrows.
    TItemHostLock locker(GetLockProvider());
    TPSTDetailItem::ResolveFields();
    // Called for the caches they fill, the results being dropped; asking for one date loads all
    // four.
    Sender();
    FillRecipients();
    Date(TMailDate::mdClientSubmit);
}

// Once this has made a record, Body() returns that record as it stands and no longer reads the
// bodies from the store.
TMailBody& TPSTMailItem::ensureBodyRecord()
{
    if (!FBody)
        FBody = std::make_unique<TMailBody>();
    return *FBody;
}

const TMailBody& TPSTMailItem::Body()
{
    if (FBody)
        return *FBody;
    // Read here rather than through the item's raw accessors: a body is taken
    // with its whole size, zero bytes and all.
    FBody = std::make_unique<TMailBody>(ReadMailBody(item(), records(), Headers(), StoreBodyCodePage(storeCodePage())));
    return *FBody;
}

QDateTime TPSTMeetingItem::AppoitmentStart() const
{
    return ReadEntryDate(records(), 0, mapi::PidLidAppointmentStartWhole.lid);
}

QDateTime TPSTMeetingItem::AppoitmentEnd() const
{
    return ReadEntryDate(records(), 0, mapi::PidLidAppointmentEndWhole.lid);
}

QString TPSTMeetingItem::Location() const
{
    return ReadEntryUTF16(records(), 0, mapi::PidLidLocation.lid);
}

// The base gets no owner, as no folder holds this mail; the host is kept apart and serves
// GetLockProvider alone.
TPSTAttachMailItem::TPSTAttachMailItem(TItemHost* lockProvider, PffItemPtr item, int index)
    : TPSTMailItem(nullptr, std::move(item), index), FLockProvider(lockProvider)
{
}

QString TPSTAttachMailItem::Name() const
{
    const QString name = ReadEntryUTF8(records(), 0, mapi::PidTagDisplayName.id);
    return name.isEmpty() ? Subject() : name;
}

}  // namespace engine
