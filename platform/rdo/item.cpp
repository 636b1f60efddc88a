// One message as the session objects build it, before a store saves it:
// its properties, recipients, bodies, attachments and the contact and
// appointment fields.

#include "platform/rdo/session.h"

#include "platform/mapi_tags/long_ids.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "platform/pst/ltp/property_type_sizes.h"
#include "platform/pst/messaging/compressed_rtf.h"
#include "platform/pst/messaging/store.h"
#include "platform/rdo/address_entry.h"
#include "platform/rdo/attachment_by_value.h"
#include "platform/rdo/carry_over.h"
#include "platform/rdo/qdatetime_file_time.h"
#include "platform/rdo/rfc822_import.h"

#include <stdexcept>
#include <utility>

namespace rdo {

namespace {

using pst::ltp::PropertyValue;
namespace ltp = pst::ltp;

// The span borrows the array's bytes without copying them, so the array has to outlive it and stay
// unchanged while it is in use.
pst::ByteSpan spanOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::byte*>(b.constData()), static_cast<std::size_t>(b.size())};
}

std::u16string u16(const QString& s)
{
    return s.toStdU16String();
}

}  // namespace

// A new item starts as an unsent, unread message: setFlags writes the whole flag word, so the
// unsent bit is the one bit set until setSent, setRead or carryOver changes it.
Item::Item(const QString& messageClass) : m_draft(std::make_unique<pst::messaging::MessageDraft>())
{
    m_draft->properties.set(mapi::PidTagMessageClass, PropertyValue::string(u16(messageClass)));
    setFlags(mapi::kMessageFlagUnsent);
}

Item::~Item() = default;
// A moved-from Item is left with a null m_draft, which the setters dereference without a check: it
// can be destroyed or assigned to, no more. takeDraft differs in that it leaves a fresh draft
// behind.
Item::Item(Item&&) noexcept = default;
Item& Item::operator=(Item&&) noexcept = default;

// Keeps m_flags and the property in step. setSent and setRead compute the next value from m_flags
// and never read the property, so a flag written to the property alone would be lost at their next
// call.
void Item::setFlags(std::int32_t flags)
{
    m_flags = flags;
    m_draft->properties.set(mapi::PidTagMessageFlags, PropertyValue::integer32(m_flags));
}

void Item::importRfc822(const QByteArray& eml)
{
    // The qualified name picks the free function; unqualified, it would find this member. The
    // import works on the draft as it stands, with the class and flags already set.
    rdo::importRfc822(eml, *m_draft);
}

// Sent is the absence of the unsent bit. The other bits stay: an item with unsent and read set
// keeps read after setSent(true).
void Item::setSent(bool sent)
{
    setFlags(sent ? (m_flags & ~mapi::kMessageFlagUnsent) : (m_flags | mapi::kMessageFlagUnsent));
}

void Item::setRead(bool read)
{
    setFlags(read ? (m_flags | mapi::kMessageFlagRead) : (m_flags & ~mapi::kMessageFlagRead));
}

void Item::setReceivedTime(const QDateTime& time)
{
    // An invalid time leaves an earlier delivery time in place; it does not clear it.
    if (time.isValid())
        m_draft->properties.set(mapi::PidTagMessageDeliveryTime, PropertyValue::time(fileTimeOf(time)));
}

void Item::setSubject(const QString& subject)
{
    m_draft->properties.set(mapi::PidTagSubject, PropertyValue::string(u16(subject)));
    // The topic gets the full subject text, so a later call replaces both together.
    m_draft->properties.set(mapi::PidTagConversationTopic, PropertyValue::string(u16(subject)));
}

QString Item::subject() const
{
    const PropertyValue* subject = m_draft->properties.find(mapi::PidTagSubject.id);
    // The lookup goes by id alone, so the value found may have another type; the type is checked
    // before asString reads it as text.
    return subject && subject->type() == ltp::PropertyType::String ? QString::fromStdU16String(subject->asString())
                                                                   : QString();
}

void Item::setSender(const QString& name, const QString& address, const QString& addressType)
{
    // The address type goes before the address here, the reverse of this method's own parameters.
    // All three are strings, so a swap would compile.
    setSenderProperties(m_draft->properties, u16(name), u16(addressType), u16(address));
}

// Goes by the name property alone: a missing or empty name counts as no sender, whatever address
// is stored.
bool Item::hasSender() const
{
    const PropertyValue* name = m_draft->properties.find(mapi::PidTagSenderName.id);
    return name && !name->asString().empty();
}

void Item::setBody(const QString& text)
{
    m_draft->properties.set(mapi::PidTagBody, PropertyValue::string(u16(text)));
}

void Item::setHtmlBody(const QString& html)
{
    const QByteArray utf8 = html.toUtf8();
    m_draft->properties.set(mapi::PidTagHtml, PropertyValue::binary(spanOf(utf8)));
    // The HTML is stored as bytes, and code page 65001 tells readers that they are UTF-8. Both
    // lines have to change together, or text outside ASCII is read wrongly.
    m_draft->properties.set(mapi::PidTagInternetCodepage, PropertyValue::integer32(65001));
}

// Set the plain body before the RTF: the check for an empty one runs just once, here. A plain body
// with text in it stays beside the RTF.
void Item::setRtfBody(const QByteArray& rtf)
{
    m_draft->properties.set(mapi::PidTagRtfCompressed, PropertyValue::binary(pst::messaging::compressRtf(spanOf(rtf))));
    // An empty plain body beside the RTF would be taken as the newer body
    // by readers that sync bodies, and the RTF replaced by nothing.
    if (const PropertyValue* body = m_draft->properties.find(mapi::PidTagBody.id); body && body->asString().empty())
        m_draft->properties.remove(mapi::PidTagBody.id);
}

namespace {

// A recipient row as the store takes it, before anything is carried over.
pst::messaging::RecipientDraft recipientDraft(const QString& name, const QString& address, const QString& addressType,
                                              int recipientType)
{
    pst::messaging::RecipientDraft r;
    auto& p = r.properties;
    p.set(mapi::PidTagRecipientType, PropertyValue::integer32(recipientType));
    p.set(mapi::PidTagObjectType, PropertyValue::integer32(6));   // MAPI_MAILUSER
    p.set(mapi::PidTagDisplayType, PropertyValue::integer32(0));  // DT_MAILUSER
    // The type is matched in any case, so "ex" lands here too and is stored as "EX".
    if (addressType.compare(QStringLiteral("EX"), Qt::CaseInsensitive) == 0) {
        // Known by its address book entry and its X.500 DN there.
        p.set(mapi::PidTagDisplayName, PropertyValue::string(u16(name)));
        p.set(mapi::PidTagAddressType, PropertyValue::string(u"EX"));
        p.set(mapi::PidTagEntryId, PropertyValue::binary(exchangeEntryId(u16(address))));
        // With no DN the address and the search key are left out instead of being written empty;
        // the entry ID above is set either way.
        if (!address.isEmpty()) {
            p.set(mapi::PidTagEmailAddress, PropertyValue::string(u16(address)));
            p.set(mapi::PidTagSearchKey, PropertyValue::binary(addressSearchKey(u"EX", u16(address))));
        }
    } else {
        // An empty type counts as SMTP, and from here on the row uses this resolved type, so the
        // properties, the entry ID and the search key agree.
        const QString type = addressType.isEmpty() ? QStringLiteral("SMTP") : addressType;
        // A recipient without a name is shown by the address, in the display name and in the
        // one-off entry ID alike.
        const QString shown = name.isEmpty() ? address : name;
        p.set(mapi::PidTagDisplayName, PropertyValue::string(u16(shown)));
        p.set(mapi::PidTagAddressType, PropertyValue::string(u16(type)));
        p.set(mapi::PidTagEmailAddress, PropertyValue::string(u16(address)));
        p.set(mapi::PidTagEntryId, PropertyValue::binary(oneOffEntryId(u16(shown), u16(type), u16(address))));
        p.set(mapi::PidTagSearchKey, PropertyValue::binary(addressSearchKey(u16(type), u16(address))));
        // Another type, say "FAX", has no SMTP address to give, so the property is left out. The
        // test ignores case because the caller's spelling of the type is kept.
        if (type.compare(QStringLiteral("SMTP"), Qt::CaseInsensitive) == 0)
            p.set(mapi::PidTagSmtpAddress, PropertyValue::string(u16(address)));
    }
    return r;
}

}  // namespace

namespace {

// The session's attachment data as the store reads it.
class DataOfAttachment final : public pst::messaging::DataSource {
public:
    // Shares ownership, so the data lives for as long as the store holds this source, even when
    // the caller has let go of it.
    explicit DataOfAttachment(std::shared_ptr<AttachmentData> data) : m_data(std::move(data)) {}
    std::optional<std::size_t> read(std::span<std::byte> buffer) override
    {
        // The store's buffer is filled directly, seen as chars instead of bytes. The result, an
        // empty one included, goes back unchanged.
        return m_data->read({reinterpret_cast<char*>(buffer.data()), buffer.size()});
    }

private:
    std::shared_ptr<AttachmentData> m_data;
};

// Null for no data: the store then takes PidTagAttachDataBinary.
std::shared_ptr<pst::messaging::DataSource> dataSourceOf(std::shared_ptr<AttachmentData> data)
{
    // A wrapper around a null pointer would pass for real data and dereference null at its first
    // read, so null is handed on as null.
    return data ? std::make_shared<DataOfAttachment>(std::move(data)) : nullptr;
}

pst::messaging::AttachmentDraft fileDraft(std::shared_ptr<pst::messaging::DataSource> data, const QString& fileName,
                                          const QString& contentId, const SourceProperties* source)
{
    pst::messaging::AttachmentDraft a = attachmentByValue(std::move(data), u16(fileName));
    if (!contentId.isEmpty())
        a.properties.set(mapi::PidTagAttachContentId, PropertyValue::string(u16(contentId)));
    // Runs last, so that the merge works on an attachment that already has its name and content
    // ID.
    if (source)
        carry_over::mergeAttachment(a.properties, *source);
    return a;
}

// Takes over the message: it becomes the attachment's embedded draft, with the attach method
// saying so, and no data source is set. An empty display name writes no property.
pst::messaging::AttachmentDraft embeddedDraft(std::unique_ptr<pst::messaging::MessageDraft> message,
                                              const QString& displayName, const SourceProperties* source)
{
    pst::messaging::AttachmentDraft a;
    a.properties.set(mapi::PidTagAttachMethod, PropertyValue::integer32(mapi::kAttachEmbeddedMessage));
    if (!displayName.isEmpty())
        a.properties.set(mapi::PidTagDisplayName, PropertyValue::string(u16(displayName)));
    if (source)
        carry_over::mergeAttachment(a.properties, *source);
    a.embedded = std::move(message);
    return a;
}

// The recipients of a RecipientSource as the store reads them, each with
// its own source row carried over.
class FedRecipients final : public pst::messaging::RecipientFeed {
public:
    explicit FedRecipients(std::unique_ptr<RecipientSource> source) : m_source(std::move(source)) {}
    // Builds one draft for each call, so a long recipient list need not be held as drafts all at
    // once. The source's empty result ends the feed.
    std::optional<pst::messaging::RecipientDraft> next() override
    {
        std::optional<RecipientSource::Recipient> r = m_source->next();
        if (!r)
            return std::nullopt;
        pst::messaging::RecipientDraft draft = recipientDraft(r->name, r->address, r->addressType, r->recipientType);
        if (r->source)
            carry_over::mergeRecipient(draft.properties, *r->source);
        return draft;
    }

private:
    std::unique_ptr<RecipientSource> m_source;
};

// The attachments of an AttachmentSource as the store reads them.
class FedAttachments final : public pst::messaging::AttachmentFeed {
public:
    explicit FedAttachments(std::unique_ptr<AttachmentSource> source) : m_source(std::move(source)) {}
    std::optional<pst::messaging::AttachmentDraft> next() override
    {
        std::optional<AttachmentSource::Attachment> a = m_source->next();
        if (!a)
            return std::nullopt;
        // A message wins over data: the data and content ID of such an attachment are not looked
        // at, and its file name becomes the display name. Its draft is moved out, not copied.
        if (a->message)
            return embeddedDraft(a->message->takeDraft(), a->fileName, a->source.get());
        return fileDraft(dataSourceOf(std::move(a->data)), a->fileName, a->contentId, a->source.get());
    }

private:
    std::unique_ptr<AttachmentSource> m_source;
};

}  // namespace

// Differs from addAttachmentData just in the kind of data it takes: the session's own is wrapped
// first, then both build the attachment through fileDraft.
void Item::addAttachment(std::shared_ptr<AttachmentData> data, const QString& fileName, const QString& contentId,
                         const SourceProperties* source)
{
    m_draft->attachments.push_back(fileDraft(dataSourceOf(std::move(data)), fileName, contentId, source));
}

void Item::addAttachmentData(std::shared_ptr<pst::messaging::DataSource> data, const QString& fileName,
                             const QString& contentId, const SourceProperties* source)
{
    m_draft->attachments.push_back(fileDraft(std::move(data), fileName, contentId, source));
}

void Item::addEmbeddedMessage(Item&& message, const QString& displayName, const SourceProperties* source)
{
    // Only the draft is taken out of the message; the caller's Item stays usable but is back to an
    // empty draft.
    m_draft->attachments.push_back(embeddedDraft(message.takeDraft(), displayName, source));
}

// The replacement keeps m_draft non-null, so later setters still work. It is a bare draft, though:
// the class and flags the constructor sets are not in it, while m_flags keeps its old value.
std::unique_ptr<pst::messaging::MessageDraft> Item::takeDraft()
{
    return std::exchange(m_draft, std::make_unique<pst::messaging::MessageDraft>());
}

// Nothing is read from the source here; rows are pulled when the draft's reader calls next(). A
// draft has room for one feed, so a second call throws instead of dropping the first source.
void Item::addRecipients(std::unique_ptr<RecipientSource> source)
{
    if (m_draft->moreRecipients)
        throw std::logic_error("an item takes one source of recipients");
    m_draft->moreRecipients = std::make_unique<FedRecipients>(std::move(source));
}

// Same rule as for recipients. Attachments added one by one go to the draft's list and are not
// affected by the feed.
void Item::addAttachments(std::unique_ptr<AttachmentSource> source)
{
    if (m_draft->moreAttachments)
        throw std::logic_error("an item takes one source of attachments");
    m_draft->moreAttachments = std::make_unique<FedAttachments>(std::move(source));
}

void Item::setContactText(mapi::ContactField field, const QString& text)
{
    const mapi::ContactFieldRow& row = mapi::contactFieldRow(field);
    // A field is stored under a fixed tag or, where the tag id is 0, under a named property. A row
    // with neither is skipped without an error.
    if (row.tag.id)
        m_draft->properties.set(row.tag, PropertyValue::string(u16(text)));
    else if (row.named.lid)
        m_draft->properties.setNamed(ltp::PropertyName::numeric(row.named), PropertyValue::string(u16(text)));
}

void Item::setBirthday(const QDateTime& day)
{
    // Outlook shows PidLidBirthdayLocal ([MS-OXOCNTC] 2.2.1.5.2); the value has no zone to convert.
    const auto birthday = PropertyValue::time(fileTimeOf(day));
    m_draft->properties.set(mapi::PidTagBirthday, birthday);
    m_draft->properties.setNamed(ltp::PropertyName::numeric(mapi::PidLidBirthdayLocal), birthday);
}

void Item::setContactPicture(const QByteArray& jpeg)
{
    // [MS-OXOCNTC] 2.2.1.8.3: the photo's file and display name.
    const QString name = QStringLiteral("ContactPicture.jpg");
    // Both spans view the same unchanged buffer, so their ends form one range. The bytes are
    // copied, and the caller's array need not outlive the call.
    addAttachmentData(pst::messaging::DataSource::ofBytes(pst::Bytes(spanOf(jpeg).begin(), spanOf(jpeg).end())), name,
                      QString());
    // The attachment just appended is the last one; adding another before these properties are set
    // would mark the wrong one.
    auto& photo = m_draft->attachments.back().properties;
    photo.set(mapi::PidTagAttachmentContactPhoto, PropertyValue::boolean(true));
    photo.set(mapi::PidTagDisplayName, PropertyValue::string(u16(name)));
    m_draft->properties.setNamed(ltp::PropertyName::numeric(mapi::PidLidHasPicture), PropertyValue::boolean(true));
}

void Item::setAppointmentStart(const QDateTime& start)
{
    // An invalid start changes nothing, and values set earlier remain.
    if (!start.isValid())
        return;
    // One value serves the named and the tagged property, so the two cannot disagree.
    const auto t = PropertyValue::time(fileTimeOf(start));
    m_draft->properties.setNamed(ltp::PropertyName::numeric(mapi::PidLidAppointmentStartWhole), t);
    m_draft->properties.set(mapi::PidTagStartDate, t);
}

// Does not look at the start, so the two setters can be called in either order.
void Item::setAppointmentEnd(const QDateTime& end)
{
    if (!end.isValid())
        return;
    const auto t = PropertyValue::time(fileTimeOf(end));
    m_draft->properties.setNamed(ltp::PropertyName::numeric(mapi::PidLidAppointmentEndWhole), t);
    m_draft->properties.set(mapi::PidTagEndDate, t);
}

void Item::setLocation(const QString& location)
{
    m_draft->properties.setNamed(ltp::PropertyName::numeric(mapi::PidLidLocation),
                                 PropertyValue::string(u16(location)));
}

void Item::carryOver(const SourceItem& source, SentState sent)
{
    carry_over::mergeMessage(*m_draft, source, sent == SentState::FromSource);
    // The merge may have changed the flags property behind m_flags. Read back, it stays the base
    // for later changes: if the merge set the read bit, a following setSent(true) would otherwise
    // write the old word and clear it again. Without the property, m_flags stays as it was.
    if (const PropertyValue* flags = m_draft->properties.find(mapi::PidTagMessageFlags.id))
        m_flags = flags->asInteger32();
}

}  // namespace rdo
