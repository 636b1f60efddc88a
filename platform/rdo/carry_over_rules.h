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

// Never copied: what the destination store computes for itself, or what
// names the source store and its synchronisation and would point into a
// store that is not there.
inline constexpr PropertyRule kNotCopied[] = {
    {0x0E08, "PidTagMessageSize", "the store measures the message node it writes"},
    {0x0E09, "PidTagParentEntryId", "names a folder of the source store"},
    {0x0E0A, "PidTagSentMailEntryId", "names a folder of the source store"},
    {0x0E17, "PidTagMessageStatus", "kept by the store in the contents-table row only"},
    {0x0E1B, "PidTagHasAttachments", "computed from the attachments written"},
    {0x0E1D, "PidTagNormalizedSubject", "computed from the subject"},
    {0x003D, "PidTagSubjectPrefix", "computed from the subject"},
    {0x0E20, "PidTagAttachSize", "the store sums the attachment's properties"},
    {0x0E21, "PidTagAttachNumber", "the store numbers attachments"},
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
    {0x3701, "PidTagAttachDataBinary", "the attachment's data is written from its stream"},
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
    {0x67F4, "(offline store node id)", "known to offline stores only"},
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
    {0x007D, "PidTagTransportMessageHeaders", "the writer's are rebuilt from its own header; none where the source has none"},
};
// Also standing: every time value (type PtypTime) of the source, tagged or named.
inline constexpr std::uint16_t kTimeType = 0x0040;

// On an attachment the writer's names come from the long file name alone.
inline constexpr PropertyRule kSourceStandsOnAttachments[] = {
    {0x3703, "PidTagAttachExtension", "the writer's is cut from the long file name"},
    {0x3704, "PidTagAttachFilename", "the writer's is the long file name, not the short one"},
};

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

struct Difference {
    const char* family;
    std::uint16_t id;  // 0: a named property or a property family, see `what`
    const char* what;
    const char* reason;
};

// Where the converted item deliberately differs from the source.
inline constexpr Difference kDeliberate[] = {
    {"recipient", 0x3002, "PidTagAddressType SMTP where the source holds EX",
     "an Exchange recipient or sender whose SMTP address the source holds is written with it, since a PST "
     "outside Exchange cannot resolve an X.500 address"},
    {"recipient", 0x3003, "PidTagEmailAddress the SMTP address where the source holds an X.500 one",
     "as PidTagAddressType"},
    {"recipient", 0x0FFF, "PidTagEntryId a one-off entry id",
     "written for the address the recipient is written with"},
    {"recipient", 0x300B, "PidTagSearchKey of the address written", "as PidTagEntryId"},
    {"message", 0x0C1E, "PidTagSenderAddressType SMTP where the source holds EX and an SMTP address",
     "as for recipients"},
    {"message", 0x0C1F, "PidTagSenderEmailAddress the SMTP address", "as for recipients"},
    {"message", 0x0064, "PidTagSentRepresentingAddressType as the sender's", "as for recipients"},
    {"message", 0x0065, "PidTagSentRepresentingEmailAddress as the sender's", "as for recipients"},
    {"message", 0x1013, "PidTagHtml rendered from the RTF body where the source has no HTML",
     "readers that show only HTML show the RTF body's text"},
    {"message", 0x3FDE, "PidTagInternetCodepage 65001 beside a written HTML body",
     "the HTML body is written as UTF-8"},
    {"message", 0x0E07, "PidTagMessageFlags without MSGFLAG_UNSENT on contacts and appointments",
     "written as sent items; mails keep the source's sent state"},
    {"message", 0x3FFD, "PidTagMessageCodepage 65001", "every string is written as Unicode, bodies as UTF-8"},
    {"message", 0x1000, "PidTagBody, PidTagHtml as decoded and written again",
     "the bodies travel as text; HTML characters beyond ASCII become numeric references"},
    {"string", 0, "8-bit strings (PtypString8) written as Unicode ones",
     "a Unicode PST's tables take their columns as Unicode; decoded in the item's code page"},
};

// The rule for a property id, or null.
inline const PropertyRule* find(std::span<const PropertyRule> rules, std::uint16_t id)
{
    for (const PropertyRule& r : rules)
        if (r.id == id)
            return &r;
    return nullptr;
}

inline bool isNotCopied(std::uint16_t id)
{
    return find(kNotCopied, id) != nullptr;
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
