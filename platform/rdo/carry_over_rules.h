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
    {0x0E08, "PidTagMessageSize", "the store measures the message node it writes"},
    {0x0E09, "PidTagParentEntryId", "names a folder of the source store"},
    {0x0E0A, "PidTagSentMailEntryId", "names a folder of the source store"},
    {0x0E12, "PidTagMessageRecipients", "the store's recipient table object; its rows are carried one by one"},
    {0x0E13, "PidTagMessageAttachments", "the store's attachment table object; attachments are carried one by one"},
    {0x0E17, "PidTagMessageStatus", "kept by the store in the contents-table row only"},
    {0x0E1B, "PidTagHasAttachments", "computed from the attachments written"},
    {0x0E1D, "PidTagNormalizedSubject", "computed from the subject"},
    {0x003D, "PidTagSubjectPrefix", "computed from the subject"},
    {0x0E20, "PidTagAttachSize", "the store sums the attachment's properties"},
    {0x0E21, "PidTagAttachNumber", "the store numbers attachments"},
    {0x0E23, "PidTagInternetArticleNumber", "a number the source store gave the item, unique there only"},
    {0x0E27, "PidTagSecurityDescriptor", "access control of the source mailbox"},
    {0x0E30, "PidTagReplItemid", "replication state of the source"},
    {0x0E33, "PidTagReplChangenum", "replication state of the source"},
    {0x0E34, "PidTagReplVersionhistory", "replication state of the source"},
    {0x0E38, "PidTagReplFlags", "replication state of the source"},
    {0x0E3C, "PidTagReplCopiedfromVersionhistory", "replication state of the source"},
    {0x0E3D, "PidTagReplCopiedfromItemid", "replication state of the source"},
    {0x0FF4, "PidTagAccess", "access rights the store computes"},
    {0x0FF6, "PidTagInstanceKey", "a table-row key the store computes"},
    {0x0FF7, "PidTagAccessLevel", "access rights the store computes"},
    {0x0FF8, "PidTagMappingSignature", "names the source store's provider"},
    {0x0FF9, "PidTagRecordKey", "the store's own key of the object"},
    {0x0FFA, "PidTagStoreRecordKey", "names the source store"},
    {0x0FFB, "PidTagStoreEntryId", "names the source store"},
    {0x0FFE, "PidTagObjectType", "the store's kind of object"},
    {0x0FFF, "PidTagEntryId", "an id within the source store"},
    {0x3000, "PidTagRowid", "a table-row id the store computes"},
    {0x3013, "PidTagConversationId", "the store computes it for the contents-table row"},
    {0x340D, "PidTagStoreSupportMask", "what the source store supports"},
    {0x340E, "PidTagStoreState", "state of the source store"},
    {0x65E0, "PidTagSourceKey", "synchronisation key of the source mailbox"},
    {0x65E1, "PidTagParentSourceKey", "synchronisation key of the source folder"},
    {0x65E2, "PidTagChangeKey", "synchronisation version of the source"},
    {0x65E3, "PidTagPredecessorChangeList", "synchronisation history of the source"},
    {0x6709, "PidTagLocalCommitTime", "set by the store when it commits"},
    {0x670A, "PidTagLocalCommitTimeMax", "set by the store when it commits"},
    {0x6748, "PidTagFolderId", "an id within the source mailbox"},
    {0x6749, "PidTagParentFolderId", "an id within the source mailbox"},
    {0x674A, "PidTagMid", "an id within the source mailbox"},
    {0x674D, "PidTagInstID", "an id within the source mailbox"},
    {0x674E, "PidTagInstanceNum", "an id within the source mailbox"},
    {0x67A4, "PidTagChangeNumber", "synchronisation version of the source"},
    {0x67F2, "PidTagLtpRowId", "a table-row id the store computes"},
    {0x67F3, "PidTagLtpRowVer", "a table-row version the store computes"},
    // An offline store's 64-bit id of each item: replica 1 and a counter that
    // grows item by item, the form of PidTagMid, which these items lack.
    {0x67F4, "(offline store item id)", "an id within the source mailbox, as PidTagMid"},
};

// Not copied, because the writer writes it itself; a conversion is still
// compared on it.
inline constexpr PropertyRule kWrittenByTheWriter[] = {
    {0x3701, "PidTagAttachDataBinary", "the attachment's data is written from its stream"},
};

// Where the writer built a value the source holds exactly, the source's
// value replaces it: the writer's comes through a text form that loses
// precision (times in whole seconds, a subject stripped of blanks) or is a
// fixed choice (the message class, the flags).
inline constexpr PropertyRule kSourceStands[] = {
    {0x001A, "PidTagMessageClass", "the writer's is fixed per kind of item"},
    {0x0037, "PidTagSubject", "the writer's passed through a header field"},
    {0x0070, "PidTagConversationTopic", "the writer's follows its subject"},
    {0x0E07, "PidTagMessageFlags", "the writer's knows only read and sent (but see kDeliberate)"},
    {0x007D, "PidTagTransportMessageHeaders", "the writer's are rebuilt from its own header"},
    {0x3FFD, "PidTagMessageCodepage", "the writer's names the UTF-8 of its own text; the RTF kept is in the source's"},
    {0x1013, "PidTagHtml", "the writer's passed through its text form (see kHtmlCodePage)"},
};
// Of those, the ones the writer's value is dropped for where the source holds
// none: it would describe a transport or an encoding the item never had.
inline constexpr std::uint16_t kNoneWhereTheSourceHasNone[] = {0x007D, 0x3FFD};
// Where the source's HTML body stands, so does the code page it is in
// (PidTagInternetCodepage), and none where the source has none.
inline constexpr std::uint16_t kHtml = 0x1013;
inline constexpr std::uint16_t kHtmlCodePage = 0x3FDE;
// Also standing: every time value (type PtypTime) of the source, tagged or named.
inline constexpr std::uint16_t kTimeType = 0x0040;

// On an attachment the writer's names come from the long file name alone.
inline constexpr PropertyRule kSourceStandsOnAttachments[] = {
    {0x3703, "PidTagAttachExtension", "the writer's is cut from the long file name"},
    {0x3704, "PidTagAttachFilename", "the writer's is the long file name, not the short one"},
    {0x3001, "PidTagDisplayName", "the writer's is the embedded message's subject or the file name"},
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
inline constexpr AddressGroup kSenderAddress{0x0C1A, 0x0C1E, 0x0C1F, 0x0C19, 0x0C1D, 0x5D01};
inline constexpr AddressGroup kSentRepresentingAddress{0x0042, 0x0064, 0x0065, 0x0041, 0x003B, 0x5D02};
// A recipient's entry id is left to the general rule (not copied): it may
// wrap the source store's entry id of a contact. 0: no such property.
inline constexpr AddressGroup kRecipientAddress{0x3001, 0x3002, 0x3003, 0, 0x300B, 0x39FE};

// A named property of the Outlook property sets {data1-0000-0000-C000-000000000046}.
struct NamedRule {
    std::uint32_t setData1;
    std::uint32_t lid;
    const char* name;
    const char* reason;
};

inline constexpr NamedRule kNamedSourceStands[] = {
    {0x00062004, 0x8005, "PidLidFileUnder", "the writer's is made from the subject"},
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
    {Object::Recipient, 0x3002, Outcome::Changed, "PidTagAddressType", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, 0x3002},
    {Object::Recipient, 0x3003, Outcome::Changed, "PidTagEmailAddress", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, 0x3002},
    {Object::Recipient, 0x300B, Outcome::Changed, "PidTagSearchKey", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x3002},
    {Object::Recipient, 0x39FE, Outcome::Added, "PidTagSmtpAddress", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x3002},
    {Object::Message, 0x0C1E, Outcome::Changed, "PidTagSenderAddressType", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, 0x0C1E},
    {Object::Message, 0x0C1F, Outcome::Changed, "PidTagSenderEmailAddress", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, 0x0C1E},
    {Object::Message, 0x0C19, Outcome::Changed, "PidTagSenderEntryId", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x0C1E},
    {Object::Message, 0x0C1D, Outcome::Changed, "PidTagSenderSearchKey", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x0C1E},
    {Object::Message, 0x5D01, Outcome::Added, "PidTagSenderSmtpAddress", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x0C1E},
    {Object::Message, 0x0064, Outcome::Changed, "PidTagSentRepresentingAddressType", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, 0x0064},
    {Object::Message, 0x0065, Outcome::Changed, "PidTagSentRepresentingEmailAddress", kExchangeAsSmtp,
     Condition::ExchangeWrittenAsSmtp, 0x0064},
    {Object::Message, 0x0041, Outcome::Changed, "PidTagSentRepresentingEntryId", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x0064},
    {Object::Message, 0x003B, Outcome::Changed, "PidTagSentRepresentingSearchKey", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x0064},
    {Object::Message, 0x5D02, Outcome::Added, "PidTagSentRepresentingSmtpAddress", kFollowsTheAddress,
     Condition::ExchangeWrittenAsSmtp, 0x0064},
    {Object::Message, 0x1013, Outcome::Added, "PidTagHtml",
     "an HTML body is rendered from the RTF where the source has none: readers that show only HTML show the "
     "RTF body's text",
     Condition::SourceWithoutHtml},
    {Object::Message, 0x3FDE, Outcome::Added, "PidTagInternetCodepage",
     "65001 beside the HTML body rendered from the RTF, which is written as UTF-8", Condition::SourceWithoutHtml},
    {Object::Message, 0x3FDE, Outcome::Changed, "PidTagInternetCodepage",
     "65001 beside the HTML body rendered from the RTF, which is written as UTF-8", Condition::SourceWithoutHtml},
    {Object::Message, 0x0E07, Outcome::Changed, "PidTagMessageFlags",
     "contacts and appointments are written as sent items; mails keep the source's sent state",
     Condition::OnlySentStateDiffers},
    {Object::Message, 0x0070, Outcome::Added, "PidTagConversationTopic",
     "written from the subject where the source has none, as a client does for a new item"},
    {Object::Message, 0x0060, Outcome::Added, "PidTagStartDate",
     "an appointment's start, written beside PidLidAppointmentStartWhole as a client does"},
    {Object::Message, 0x0061, Outcome::Added, "PidTagEndDate",
     "an appointment's end, written beside PidLidAppointmentEndWhole as a client does"},
    {Object::Message, 0x3008, Outcome::Added, "PidTagLastModificationTime",
     "the store stamps every message it writes; the source's time stands where it has one"},
    {Object::Attachment, 0x3703, Outcome::Added, "PidTagAttachExtension",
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
    const std::uint32_t data1 = std::uint32_t(set[0]) | std::uint32_t(set[1]) << 8 | std::uint32_t(set[2]) << 16
                              | std::uint32_t(set[3]) << 24;
    for (const NamedRule& r : kNamedSourceStands)
        if (!isString && r.setData1 == data1 && r.lid == lid)
            return true;
    return false;
}

}  // namespace rdo::carry_over
