/*
 * Keeps two constant tables of property differences that a comparison of a source store with its
 * converted copy can set aside, and looks entries up in them. The first table is searched by
 * property id alone, the second by id together with the kind of difference. Both searches run from
 * the front and return a pointer into the table, or null where nothing matches. The tables have
 * static storage, so the pointers and spans handed out stay valid for the whole run and are not to
 * be freed.
 */
#include "tools/pstdiff/carry_over_lists.h"

#include <algorithm>
#include <iterator>

namespace pstdiff {

namespace {

// Property ids and names as [MS-OXPROPS] gives them; the reasons from
// [MS-PST] (what the store writes itself) and [MS-OXCFXICS] (synchronisation).
constexpr NotCopiedProperty kNotCopied[] = {
    {0x0FFF, "PidTagEntryId", "names the item's node in its own store"},
    {0x0E09, "PidTagParentEntryId", "names the parent folder's node in its own store"},
    {0x0E0A, "PidTagSentMailEntryId", "names a folder of the source store"},
    {0x0FF9, "PidTagRecordKey", "made by the store for each object it holds"},
    {0x0FF6, "PidTagInstanceKey", "made by the store for each table row"},
    {0x0E08, "PidTagMessageSize", "computed by the store from what it wrote"},
    {0x0E20, "PidTagAttachSize", "computed by the store from what it wrote"},
    {0x0FF4, "PidTagAccess", "the rights of the user in the source store"},
    {0x0FF7, "PidTagAccessLevel", "the rights of the user in the source store"},
    {0x0FFE, "PidTagObjectType", "set by the store from the kind of object"},
    {0x0E12, "PidTagMessageRecipients", "the recipient table's node; recipients are compared row by row"},
    {0x0E13, "PidTagMessageAttachments", "the attachment table's node; attachments are compared one by one"},
    {0x0E1B, "PidTagHasAttachments", "computed by the store from the attachment table"},
    {0x0E21, "PidTagAttachNumber", "the row number the store gives the attachment"},
    {0x0E23, "PidTagInternetArticleNumber", "the number the source store gave the item"},
    {0x3000, "PidTagRowid", "the row id the store gives a table row"},
    {0x67F2, "PidTagLtpRowId", "the row id of the store's contents table"},
    {0x67F3, "PidTagLtpRowVer", "the row version of the store's contents table"},
    {0x340D, "PidTagStoreSupportMask", "what the source store's provider supports"},
    {0x65E0, "PidTagSourceKey", "the item's identity in the source mailbox's synchronisation"},
    {0x65E1, "PidTagParentSourceKey", "the parent folder's identity in the source mailbox's synchronisation"},
    {0x65E2, "PidTagChangeKey", "the last change in the source mailbox's synchronisation"},
    {0x65E3, "PidTagPredecessorChangeList", "the change history of the source mailbox's synchronisation"},
    {0x6748, "PidTagFolderId", "the folder's id in the source mailbox"},
    {0x6749, "PidTagParentFolderId", "the parent folder's id in the source mailbox"},
    {0x674A, "PidTagMid", "the message's id in the source mailbox"},
    {0x674D, "PidTagInstID", "the row instance in the source mailbox"},
    {0x674E, "PidTagInstanceNum", "the row instance in the source mailbox"},
    {0x67A4, "PidTagChangeNumber", "the change number in the source mailbox"},
    {0x0E30, "PidTagReplItemid", "replication state of the source store"},
    {0x0E33, "PidTagReplChangenum", "replication state of the source store"},
    {0x0E34, "PidTagReplVersionHistory", "replication state of the source store"},
    {0x0E38, "PidTagReplFlags", "replication state of the source store"},
    {0x0E3C, "PidTagReplCopiedfromVersionhistory", "replication state of the source store"},
    {0x0E3D, "PidTagReplCopiedfromItemid", "replication state of the source store"},
};

// The sender, sent-representing and recipient rows come in pairs, address type and address, and
// both rows of a pair name the pair's address type property as their condition: 0x0C1E and 0x0C1F
// both give 0x0C1E. The last two rows leave the condition at its default of 0 and so apply without
// one. A second row with the same id and outcome would never be found, since the first match wins.
constexpr DeliberateDifference kDeliberate[] = {
    {0x0C1E, Outcome::Changed, "PidTagSenderAddressType",
     "an Exchange sender is written with the SMTP address the source holds for it", 0x0C1E},
    {0x0C1F, Outcome::Changed, "PidTagSenderEmailAddress",
     "an Exchange sender is written with the SMTP address the source holds for it", 0x0C1E},
    {0x0064, Outcome::Changed, "PidTagSentRepresentingAddressType",
     "an Exchange sender is written with the SMTP address the source holds for it", 0x0064},
    {0x0065, Outcome::Changed, "PidTagSentRepresentingEmailAddress",
     "an Exchange sender is written with the SMTP address the source holds for it", 0x0064},
    {0x3002, Outcome::Changed, "PidTagAddressType",
     "an Exchange recipient is written with the SMTP address the source holds for it", 0x3002},
    {0x3003, Outcome::Changed, "PidTagEmailAddress",
     "an Exchange recipient is written with the SMTP address the source holds for it", 0x3002},
    {0x1013, Outcome::Added, "PidTagBodyHtml", "an HTML body is rendered from the RTF where the source has none"},
    {0x0E07, Outcome::Changed, "PidTagMessageFlags", "mails are marked sent as they are written"},
};

}  // namespace

// Gives a view of the table itself, in the order written above.
std::span<const NotCopiedProperty> notCopiedProperties() { return kNotCopied; }

// The listed ids are all below 0x8000, where the ids of named properties begin, so a named
// property's id finds nothing here.
const NotCopiedProperty* findNotCopied(std::uint16_t id)
{
    // The projection compares the id member directly, so no whole entry has to be built to search
    // for.
    const auto it = std::ranges::find(kNotCopied, id, &NotCopiedProperty::id);
    return it == std::end(kNotCopied) ? nullptr : &*it;
}

// Callers that walk this view have to look at exchangeAddressType themselves, as with
// findDeliberate.
std::span<const DeliberateDifference> deliberateDifferences() { return kDeliberate; }

// A match does not yet excuse the difference: where exchangeAddressType is non-zero, the caller
// still has to compare the address types of both sides, which are not known here. For example,
// 0x0C1F with Changed returns a row whose condition is 0x0C1E, while 0x0C1F with Lost returns
// null.
const DeliberateDifference* findDeliberate(std::uint16_t id, Outcome outcome)
{
    // Both fields must agree: an added 0x1013 is found, a changed or lost one is not.
    const auto it = std::ranges::find_if(
        kDeliberate, [&](const DeliberateDifference& d) { return d.id == id && d.outcome == outcome; });
    // The end position refers to no element, so it is turned into null before anything is
    // dereferenced.
    return it == std::end(kDeliberate) ? nullptr : &*it;
}

}  // namespace pstdiff
