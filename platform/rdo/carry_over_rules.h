#pragma once
// Which of a source item's properties are carried over onto the converted
// item, which source values replace what the writer built, and where the
// converted item deliberately differs from its source. One home for these
// lists: the writer applies them, tools that compare a source with its
// conversion read the same tables. Header only, so a tool needs no library
// for them.
//
// Property ids are those of [MS-OXPROPS]; [MS-PST] 2.4.4.5, 2.4.5 and 2.4.6
// say what a PST computes for itself.

#include "platform/mapi_tags/long_ids.h"
#include "platform/mapi_tags/property_tags.h"

#include <cstdint>
#include <span>

namespace rdo::carry_over {

struct PropertyRule {
    std::uint16_t id;
    const char* name;
    const char* reason;
};

// Never copied, and not compared between a source and its conversion: what
// the destination store computes for itself, or what names the source store
// and its synchronisation and would point into a store that is not there.
inline constexpr PropertyRule kNotCopied[] = {
    {mapi::PidTagMessageSize.id, "PidTagMessageSize", "the store measures the message node it writes"},
    {mapi::PidTagParentEntryId.id, "PidTagParentEntryId", "names a folder of the source store"},
    {mapi::PidTagSentMailEntryId.id, "PidTagSentMailEntryId", "names a folder of the source store"},
    {mapi::PidTagMessageRecipients.id, "PidTagMessageRecipients",
     "the store's recipient table object; its rows are carried one by one"},
    {mapi::PidTagMessageAttachments.id, "PidTagMessageAttachments",
     "the store's attachment table object; attachments are carried one by one"},
    {mapi::PidTagMessageStatus.id, "PidTagMessageStatus", "kept by the store in the contents-table row only"},
    {mapi::PidTagHasAttachments.id, "PidTagHasAttachments", "computed from the attachments written"},
    {mapi::PidTagAttachSize.id, "PidTagAttachSize", "the store sums the attachment's properties"},
    {mapi::PidTagAttachNumber.id, "PidTagAttachNumber", "the store numbers attachments"},
    {mapi::PidTagInternetArticleNumber.id, "PidTagInternetArticleNumber",
     "a number the source store gave the item, unique there only"},
    {mapi::PidTagSecurityDescriptor.id, "PidTagSecurityDescriptor", "access control of the source mailbox"},
    {mapi::PidTagReplItemid.id, "PidTagReplItemid", "replication state of the source"},
    {mapi::PidTagReplChangenum.id, "PidTagReplChangenum", "replication state of the source"},
    {mapi::PidTagReplVersionhistory.id, "PidTagReplVersionhistory", "replication state of the source"},
    {mapi::PidTagReplFlags.id, "PidTagReplFlags", "replication state of the source"},
    {mapi::PidTagReplCopiedfromVersionhistory.id, "PidTagReplCopiedfromVersionhistory",
     "replication state of the source"},
    {mapi::PidTagReplCopiedfromItemid.id, "PidTagReplCopiedfromItemid", "replication state of the source"},
    {mapi::PidTagAccess.id, "PidTagAccess", "access rights the store computes"},
    {mapi::PidTagInstanceKey.id, "PidTagInstanceKey", "a table-row key the store computes"},
    {mapi::PidTagAccessLevel.id, "PidTagAccessLevel", "access rights the store computes"},
    {mapi::PidTagMappingSignature.id, "PidTagMappingSignature", "names the source store's provider"},
    {mapi::PidTagRecordKey.id, "PidTagRecordKey", "the store's own key of the object"},
    {mapi::PidTagStoreRecordKey.id, "PidTagStoreRecordKey", "names the source store"},
    {mapi::PidTagStoreEntryId.id, "PidTagStoreEntryId", "names the source store"},
    {mapi::PidTagObjectType.id, "PidTagObjectType", "the store's kind of object"},
    {mapi::PidTagEntryId.id, "PidTagEntryId", "an id within the source store"},
    {mapi::PidTagRowid.id, "PidTagRowid", "a table-row id the store computes"},
    {mapi::PidTagConversationId.id, "PidTagConversationId", "the store computes it for the contents-table row"},
    {mapi::PidTagStoreSupportMask.id, "PidTagStoreSupportMask", "what the source store supports"},
    {mapi::PidTagStoreState.id, "PidTagStoreState", "state of the source store"},
    {mapi::PidTagSourceKey.id, "PidTagSourceKey", "synchronisation key of the source mailbox"},
    {mapi::PidTagParentSourceKey.id, "PidTagParentSourceKey", "synchronisation key of the source folder"},
    {mapi::PidTagChangeKey.id, "PidTagChangeKey", "synchronisation version of the source"},
    {mapi::PidTagPredecessorChangeList.id, "PidTagPredecessorChangeList", "synchronisation history of the source"},
    {mapi::PidTagLocalCommitTime.id, "PidTagLocalCommitTime", "set by the store when it commits"},
    {mapi::PidTagLocalCommitTimeMax.id, "PidTagLocalCommitTimeMax", "set by the store when it commits"},
    {mapi::PidTagFolderId.id, "PidTagFolderId", "an id within the source mailbox"},
    {mapi::PidTagParentFolderId.id, "PidTagParentFolderId", "an id within the source mailbox"},
    {mapi::PidTagMid.id, "PidTagMid", "an id within the source mailbox"},
    {mapi::PidTagInstID.id, "PidTagInstID", "an id within the source mailbox"},
    {mapi::PidTagInstanceNum.id, "PidTagInstanceNum", "an id within the source mailbox"},
    {mapi::PidTagChangeNumber.id, "PidTagChangeNumber", "synchronisation version of the source"},
    {mapi::PidTagLtpRowId.id, "PidTagLtpRowId", "a table-row id the store computes"},
    {mapi::PidTagLtpRowVer.id, "PidTagLtpRowVer", "a table-row version the store computes"},
    // An offline store's 64-bit id of each item: replica 1 and a counter that
    // grows item by item, the form of PidTagMid, which these items lack.
    {0x67F4, "(offline store item id)", "an id within the source mailbox, as PidTagMid"},
};

// Not copied, because the writer writes it itself; a conversion is still
// compared on it.
inline constexpr PropertyRule kWrittenByTheWriter[] = {
    {mapi::PidTagAttachDataBinary.id, "PidTagAttachDataBinary", "the attachment's data is written from its stream"},
};

// Where the writer built a value the source holds exactly, the source's
// value replaces it: the writer's comes through a text form that loses
// precision (times in whole seconds, a subject stripped of blanks) or is a
// fixed choice (the message class, the flags).
inline constexpr PropertyRule kSourceStands[] = {
    {mapi::PidTagMessageClass.id, "PidTagMessageClass", "the writer's is fixed per kind of item"},
    {mapi::PidTagSubject.id, "PidTagSubject", "the writer's passed through a header field"},
    {mapi::PidTagConversationTopic.id, "PidTagConversationTopic", "the writer's follows its subject"},
    {mapi::PidTagMessageFlags.id, "PidTagMessageFlags", "the writer's knows only read and sent (but see kDeliberate)"},
    {mapi::PidTagTransportMessageHeaders.id, "PidTagTransportMessageHeaders",
     "the writer's are rebuilt from its own header"},
    {mapi::PidTagMessageCodepage.id, "PidTagMessageCodepage",
     "the writer's names the UTF-8 of its own text; the RTF kept is in the source's"},
    {mapi::PidTagHtml.id, "PidTagHtml", "the writer's passed through its text form (see kHtmlCodePage)"},
};
// Of those, the ones the writer's value is dropped for where the source holds
// none: it would describe a transport or an encoding the item never had.
inline constexpr std::uint16_t kNoneWhereTheSourceHasNone[] = {mapi::PidTagTransportMessageHeaders.id,
                                                               mapi::PidTagMessageCodepage.id};
// Where the source's HTML body stands, so does the code page it is in
// (PidTagInternetCodepage), and none where the source has none.
inline constexpr std::uint16_t kHtml = mapi::PidTagHtml.id;
inline constexpr std::uint16_t kHtmlCodePage = mapi::PidTagInternetCodepage.id;
// Also standing: every time value (type PtypTime) of the source, tagged or named.
inline constexpr std::uint16_t kTimeType = static_cast<std::uint16_t>(mapi::PropertyType::Time);

// On an attachment the writer's names come from the long file name alone.
inline constexpr PropertyRule kSourceStandsOnAttachments[] = {
    {mapi::PidTagAttachExtension.id, "PidTagAttachExtension", "the writer's is cut from the long file name"},
    {mapi::PidTagAttachFilename.id, "PidTagAttachFilename", "the writer's is the long file name, not the short one"},
    {mapi::PidTagDisplayName.id, "PidTagDisplayName",
     "the writer's is the embedded message's subject or the file name"},
};

// The properties of one address: of the sender, of the one sent for, of a
// recipient. The writer builds each from the name, address type and address
// it was given; the source's whole address stands unless the writer wrote an
// Exchange address as SMTP (see kDeliberate).
struct AddressGroup {
    std::uint16_t name;
    std::uint16_t addressType;
    std::uint16_t emailAddress;
    std::uint16_t entryId;
    std::uint16_t searchKey;
    std::uint16_t smtpAddress;
};
inline constexpr AddressGroup kSenderAddress{mapi::PidTagSenderName.id,         mapi::PidTagSenderAddressType.id,
                                             mapi::PidTagSenderEmailAddress.id, mapi::PidTagSenderEntryId.id,
                                             mapi::PidTagSenderSearchKey.id,    mapi::PidTagSenderSmtpAddress.id};
inline constexpr AddressGroup kSentRepresentingAddress{
    mapi::PidTagSentRepresentingName.id,         mapi::PidTagSentRepresentingAddressType.id,
    mapi::PidTagSentRepresentingEmailAddress.id, mapi::PidTagSentRepresentingEntryId.id,
    mapi::PidTagSentRepresentingSearchKey.id,    mapi::PidTagSentRepresentingSmtpAddress.id};
// A recipient's entry id is left to the general rule (not copied): it may
// wrap the source store's entry id of a contact. 0: no such property.
inline constexpr AddressGroup kRecipientAddress{mapi::PidTagDisplayName.id,  mapi::PidTagAddressType.id,
                                                mapi::PidTagEmailAddress.id, 0,
                                                mapi::PidTagSearchKey.id,    mapi::PidTagSmtpAddress.id};

// A named property of the Outlook property sets {data1-0000-0000-C000-000000000046}.
struct NamedRule {
    mapi::LongId property;
    const char* name;
    const char* reason;
};

inline constexpr NamedRule kNamedSourceStands[] = {
    {mapi::PidLidFileUnder, "PidLidFileUnder", "the writer's is made from the subject"},
};

enum class Outcome : std::uint8_t { Kept, Lost, Changed, Added };

// Where a listed difference is deliberate; anywhere else it is a fault.
enum class Condition : std::uint8_t {
    Always,
    // The object's `addressType` property is EX in the source and SMTP in the
    // conversion: an Exchange address written with its SMTP address.
    ExchangeWrittenAsSmtp,
    // The source item holds no HTML body: the conversion's is rendered from the RTF.
    SourceWithoutHtml,
    // The two values differ in MSGFLAG_UNSENT alone.
    OnlySentStateDiffers,
};

enum class Object : std::uint8_t { Message, Recipient, Attachment };

struct Difference {
    Object object;
    std::uint16_t id;
    Outcome outcome;
    const char* name;
    const char* reason;
    Condition condition = Condition::Always;
    std::uint16_t addressType = 0;  // for ExchangeWrittenAsSmtp
};

inline constexpr const char* kExchangeAsSmtp =
    "an Exchange address whose SMTP address the source holds is written with it, since a PST outside Exchange "
    "cannot resolve an X.500 address";
inline constexpr const char* kFollowsTheAddress = "made for the SMTP address written, as the address type";

// Where the converted item deliberately differs from the source. Not listed,
// as no reader tells them apart: 8-bit strings (PtypString8) are written as
// Unicode ones, decoded in the item's code page.
inline constexpr Difference kDeliberate[] = {
    {Object::Recipient, mapi::PidTagAddressType.id, Outcome::Changed, "PidTagAddressType", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagAddressType.id},
    {Object::Recipient, mapi::PidTagEmailAddress.id, Outcome::Changed, "PidTagEmailAddress", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagAddressType.id},
    {Object::Recipient, mapi::PidTagSearchKey.id, Outcome::Changed, "PidTagSearchKey", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagAddressType.id},
    {Object::Recipient, mapi::PidTagSmtpAddress.id, Outcome::Added, "PidTagSmtpAddress", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagAddressType.id},
    {Object::Message, mapi::PidTagSenderAddressType.id, Outcome::Changed, "PidTagSenderAddressType", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagSenderAddressType.id},
    {Object::Message, mapi::PidTagSenderEmailAddress.id, Outcome::Changed, "PidTagSenderEmailAddress", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagSenderAddressType.id},
    {Object::Message, mapi::PidTagSenderEntryId.id, Outcome::Changed, "PidTagSenderEntryId", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagSenderAddressType.id},
    {Object::Message, mapi::PidTagSenderSearchKey.id, Outcome::Changed, "PidTagSenderSearchKey", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagSenderAddressType.id},
    {Object::Message, mapi::PidTagSenderSmtpAddress.id, Outcome::Added, "PidTagSenderSmtpAddress", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, mapi::PidTagSenderAddressType.id},
    {Object::Message, mapi::PidTagSentRepresentingAddressType.id, Outcome::Changed, "PidTagSentRepresentingAddressType",
     kExchangeAsSmtp, Condition::ExchangeWrittenAsSmtp, mapi::PidTagSentRepresentingAddressType.id},
    {Object::Message, mapi::PidTagSentRepresentingEmailAddress.id, Outcome::Changed,
     "PidTagSentRepresentingEmailAddress", kExchangeAsSmtp, Condition::ExchangeWrittenAsSmtp,
     mapi::PidTagSentRepresentingAddressType.id},
    {Object::Message, mapi::PidTagSentRepresentingEntryId.id, Outcome::Changed, "PidTagSentRepresentingEntryId",
     kFollowsTheAddress, Condition::ExchangeWrittenAsSmtp, mapi::PidTagSentRepresentingAddressType.id},
    {Object::Message, mapi::PidTagSentRepresentingSearchKey.id, Outcome::Changed, "PidTagSentRepresentingSearchKey",
     kFollowsTheAddress, Condition::ExchangeWrittenAsSmtp, mapi::PidTagSentRepresentingAddressType.id},
    {Object::Message, mapi::PidTagSentRepresentingSmtpAddress.id, Outcome::Added, "PidTagSentRepresentingSmtpAddress",
     kFollowsTheAddress, Condition::ExchangeWrittenAsSmtp, mapi::PidTagSentRepresentingAddressType.id},
    {Object::Message, mapi::PidTagHtml.id, Outcome::Added, "PidTagHtml",
     "an HTML body is rendered from the RTF where the source has none: readers that show only HTML show the "
     "RTF body's text",
     Condition::SourceWithoutHtml},
    {Object::Message, mapi::PidTagInternetCodepage.id, Outcome::Added, "PidTagInternetCodepage",
     "65001 beside the HTML body rendered from the RTF, which is written as UTF-8", Condition::SourceWithoutHtml},
    {Object::Message, mapi::PidTagInternetCodepage.id, Outcome::Changed, "PidTagInternetCodepage",
     "65001 beside the HTML body rendered from the RTF, which is written as UTF-8", Condition::SourceWithoutHtml},
    {Object::Message, mapi::PidTagMessageFlags.id, Outcome::Changed, "PidTagMessageFlags",
     "contacts and appointments are written as sent items; mails keep the source's sent state",
     Condition::OnlySentStateDiffers},
    {Object::Message, mapi::PidTagConversationTopic.id, Outcome::Added, "PidTagConversationTopic",
     "written from the subject where the source has none, as a client does for a new item"},
    {Object::Message, mapi::PidTagStartDate.id, Outcome::Added, "PidTagStartDate",
     "an appointment's start, written beside PidLidAppointmentStartWhole as a client does"},
    {Object::Message, mapi::PidTagEndDate.id, Outcome::Added, "PidTagEndDate",
     "an appointment's end, written beside PidLidAppointmentEndWhole as a client does"},
    {Object::Message, mapi::PidTagLastModificationTime.id, Outcome::Added, "PidTagLastModificationTime",
     "the store stamps every message it writes; the source's time stands where it has one"},
    {Object::Attachment, mapi::PidTagAttachExtension.id, Outcome::Added, "PidTagAttachExtension",
     "taken from the file name where the source has none: readers choose the attachment's icon by it"},
};

// The rule for a property id, or null.
inline const PropertyRule* find(std::span<const PropertyRule> rules, std::uint16_t id)
{
    for (const PropertyRule& r : rules)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Not compared between a source and its conversion either.
inline bool isComputedOrSourceBound(std::uint16_t id)
{
    return find(kNotCopied, id) != nullptr;
}

inline bool isNotCopied(std::uint16_t id)
{
    return isComputedOrSourceBound(id) || find(kWrittenByTheWriter, id) != nullptr;
}

inline bool sourceStands(std::uint16_t id, std::uint16_t type)
{
    return type == kTimeType || find(kSourceStands, id) != nullptr;
}

inline bool sourceStandsOnAttachment(std::uint16_t id)
{
    return find(kSourceStandsOnAttachments, id) != nullptr;
}

// set: the GUID in its stored byte order.
inline bool namedSourceStands(const std::uint8_t (&set)[16], std::uint32_t lid, bool isString)
{
    constexpr std::uint8_t kTail[12] = {0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    for (int i = 0; i < 12; ++i)
        if (set[4 + i] != kTail[i])
            return false;
    const std::uint32_t data1 = std::uint32_t(set[0]) | std::uint32_t(set[1]) << 8 | std::uint32_t(set[2]) << 16 |
                                std::uint32_t(set[3]) << 24;
    for (const NamedRule& r : kNamedSourceStands)
        if (!isString && static_cast<std::uint32_t>(r.property.set) == data1 && r.property.lid == lid)
            return true;
    return false;
}

}  // namespace rdo::carry_over
