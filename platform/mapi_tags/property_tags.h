/*
 * Binds property ids to value types at compile time, so that callers pass one name and
 * PropertyTag::value() yields the full 32 bits: PidTagSubject becomes 0x0037001F. Equality and
 * ordering cover the type as well as the id, so a tag with the same id but another type does not
 * equal the constant here. Text is declared as String, the Unicode type;
 * withType(PropertyType::String8) gives the 8-bit twin. Groups follow the object that usually
 * carries a property, but a constant may serve several kinds, as PidTagDisplayName does for
 * folders and recipients.
 */
#pragma once
// The property tags the store, the session objects, the OST reader and the
// tools name ([MS-OXPROPS], [MS-PST] 2.3.4 and 2.4.7 for the store's own),
// each named once. Named properties are not here: their ids differ per store
// (see long_ids.h).

#include "platform/mapi_tags/property_tag.h"

namespace mapi {

// Carried by the node database's tables and maps ([MS-PST] 2.3.4, 2.4.7).
inline constexpr PropertyTag PidTagNameidBucketCount{0x0001, PropertyType::Integer32};
inline constexpr PropertyTag PidTagNameidStreamGuid{0x0002, PropertyType::Binary};
inline constexpr PropertyTag PidTagNameidStreamEntry{0x0003, PropertyType::Binary};
inline constexpr PropertyTag PidTagNameidStreamString{0x0004, PropertyType::Binary};
// A bare id, not a tag, because it starts a range: bucket n of the name map sits at 0x1000 + n, so
// bucket 5 is property 0x1005. The range overlaps ordinary message ids such as PidTagBody
// (0x1000), so these ids mean buckets only inside the name map.
inline constexpr PropertyId kNameidBucketBase = 0x1000;  // PidTagNameidBucketBase
// Row bookkeeping of a table rather than message content: the row id is the key by which a table's
// row index finds the row.
inline constexpr PropertyTag PidTagLtpRowId{0x67F2, PropertyType::Integer32};
inline constexpr PropertyTag PidTagLtpRowVer{0x67F3, PropertyType::Integer32};

// Message store ([MS-OXCSTOR]).
inline constexpr PropertyTag PidTagValidFolderMask{0x35DF, PropertyType::Integer32};
// The entry ids in this group point at special folders. They are binary identifiers that wrap a
// node id, so they must be decoded before they can be compared with one.
inline constexpr PropertyTag PidTagIpmSubtreeEntryId{0x35E0, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmOutboxEntryId{0x35E2, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmWastebasketEntryId{0x35E3, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmSentMailEntryId{0x35E4, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmCommonViewsEntryId{0x35E6, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmFinderEntryId{0x35E7, PropertyType::Binary};
// Holds a CRC-32 of the password, not its text; zero means that none is set.
inline constexpr PropertyTag PidTagPstPassword{0x67FF, PropertyType::Integer32};
inline constexpr PropertyTag PidTagCodePageId{0x66C3, PropertyType::Integer32};

// Common to objects.
inline constexpr PropertyTag PidTagRecordKey{0x0FF9, PropertyType::Binary};
inline constexpr PropertyTag PidTagObjectType{0x0FFE, PropertyType::Integer32};
inline constexpr PropertyTag PidTagEntryId{0x0FFF, PropertyType::Binary};
inline constexpr PropertyTag PidTagDisplayName{0x3001, PropertyType::String};
// Tells how to read PidTagEmailAddress: with "SMTP" that is an internet address, with "EX" a
// directory name, in which case the SMTP form has to come from another property.
inline constexpr PropertyTag PidTagAddressType{0x3002, PropertyType::String};
inline constexpr PropertyTag PidTagEmailAddress{0x3003, PropertyType::String};
inline constexpr PropertyTag PidTagComment{0x3004, PropertyType::String};
// Time values are 8-byte counts of 100-nanosecond ticks since 1601 in UTC, so one second is
// 10,000,000.
inline constexpr PropertyTag PidTagCreationTime{0x3007, PropertyType::Time};
inline constexpr PropertyTag PidTagLastModificationTime{0x3008, PropertyType::Time};
// Unlike PidTagRecordKey, which tells one object from another, a message's search key stays equal
// across its copies, so it cannot serve as a unique key.
inline constexpr PropertyTag PidTagSearchKey{0x300B, PropertyType::Binary};

// Folder.
inline constexpr PropertyTag PidTagContentCount{0x3602, PropertyType::Integer32};
inline constexpr PropertyTag PidTagContentUnreadCount{0x3603, PropertyType::Integer32};
inline constexpr PropertyTag PidTagSubfolders{0x360A, PropertyType::Boolean};
// A string such as "IPF.Note", telling which kind of items the folder is for; the matching class
// on a message is "IPM.Note" in PidTagMessageClass.
inline constexpr PropertyTag PidTagContainerClass{0x3613, PropertyType::String};

// Message.
inline constexpr PropertyTag PidTagImportance{0x0017, PropertyType::Integer32};
inline constexpr PropertyTag PidTagMessageClass{0x001A, PropertyType::String};
inline constexpr PropertyTag PidTagSensitivity{0x0036, PropertyType::Integer32};
// Inside a PST the stored string may begin with two control characters that mark the length of a
// prefix such as "RE: "; they are not part of the text to display.
inline constexpr PropertyTag PidTagSubject{0x0037, PropertyType::String};
inline constexpr PropertyTag PidTagClientSubmitTime{0x0039, PropertyType::Time};
// The SentRepresenting properties name the person a message is sent for, the Sender ones the
// mailbox that sent it. They differ when a delegate sends, so one set cannot stand in for the
// other without losing that.
inline constexpr PropertyTag PidTagSentRepresentingSearchKey{0x003B, PropertyType::Binary};
inline constexpr PropertyTag PidTagSentRepresentingEntryId{0x0041, PropertyType::Binary};
inline constexpr PropertyTag PidTagSentRepresentingName{0x0042, PropertyType::String};
inline constexpr PropertyTag PidTagStartDate{0x0060, PropertyType::Time};
inline constexpr PropertyTag PidTagEndDate{0x0061, PropertyType::Time};
inline constexpr PropertyTag PidTagSentRepresentingAddressType{0x0064, PropertyType::String};
inline constexpr PropertyTag PidTagSentRepresentingEmailAddress{0x0065, PropertyType::String};
inline constexpr PropertyTag PidTagConversationTopic{0x0070, PropertyType::String};
// A 22-byte header followed by 5 bytes for each reply level, so a reply to a reply has 22 + 2 * 5
// = 32 bytes.
inline constexpr PropertyTag PidTagConversationIndex{0x0071, PropertyType::Binary};
inline constexpr PropertyTag PidTagTransportMessageHeaders{0x007D, PropertyType::String};
inline constexpr PropertyTag PidTagSenderEntryId{0x0C19, PropertyType::Binary};
inline constexpr PropertyTag PidTagSenderName{0x0C1A, PropertyType::String};
inline constexpr PropertyTag PidTagSenderSearchKey{0x0C1D, PropertyType::Binary};
inline constexpr PropertyTag PidTagSenderAddressType{0x0C1E, PropertyType::String};
inline constexpr PropertyTag PidTagSenderEmailAddress{0x0C1F, PropertyType::String};
// The three display lists are text made from recipient names, joined by semicolons. They carry no
// dependable addresses; those come from the recipient rows.
inline constexpr PropertyTag PidTagDisplayBcc{0x0E02, PropertyType::String};
inline constexpr PropertyTag PidTagDisplayCc{0x0E03, PropertyType::String};
inline constexpr PropertyTag PidTagDisplayTo{0x0E04, PropertyType::String};
// Time of arrival, whereas PidTagClientSubmitTime is when the sender submitted the message.
inline constexpr PropertyTag PidTagMessageDeliveryTime{0x0E06, PropertyType::Time};
// A bit mask; see property_values.h. A read draft with an attachment has 0x01 | 0x08 | 0x10 =
// 0x19, so test single bits rather than the whole value.
inline constexpr PropertyTag PidTagMessageFlags{0x0E07, PropertyType::Integer32};
inline constexpr PropertyTag PidTagMessageSize{0x0E08, PropertyType::Integer32};
inline constexpr PropertyTag PidTagMessageStatus{0x0E17, PropertyType::Integer32};
inline constexpr PropertyTag PidTagReplItemid{0x0E30, PropertyType::Binary};
inline constexpr PropertyTag PidTagReplChangenum{0x0E33, PropertyType::Integer64};
inline constexpr PropertyTag PidTagReplVersionhistory{0x0E34, PropertyType::Binary};
inline constexpr PropertyTag PidTagReplFlags{0x0E38, PropertyType::Integer32};
inline constexpr PropertyTag PidTagInternetMessageId{0x1035, PropertyType::String};
// Names the character set of the body's bytes, for example 65001 for UTF-8; PidTagMessageCodepage
// is the one that applies to 8-bit string properties.
inline constexpr PropertyTag PidTagInternetCodepage{0x3FDE, PropertyType::Integer32};
inline constexpr PropertyTag PidTagMessageCodepage{0x3FFD, PropertyType::Integer32};
inline constexpr PropertyTag PidTagSenderSmtpAddress{0x5D01, PropertyType::String};
inline constexpr PropertyTag PidTagSentRepresentingSmtpAddress{0x5D02, PropertyType::String};
// "Received by" on some writers.
inline constexpr PropertyTag PidTagOriginalSenderSmtpAddress{0x5D09, PropertyType::String};

// Bodies.
inline constexpr PropertyTag PidTagBody{0x1000, PropertyType::String};
inline constexpr PropertyTag PidTagRtfCompressed{0x1009, PropertyType::Binary};
// Binary, not String: the bytes are in the character set given by PidTagInternetCodepage and must
// be decoded with it. Some writers store HTML under the same id as a string, so check the type
// too.
inline constexpr PropertyTag PidTagHtml{0x1013, PropertyType::Binary};
// Tells which body is the original one: 1 for plain text, 2 for RTF, 3 for HTML.
inline constexpr PropertyTag PidTagNativeBody{0x1016, PropertyType::Integer32};

// Recipient.
inline constexpr PropertyTag PidTagRecipientType{0x0C15, PropertyType::Integer32};
inline constexpr PropertyTag PidTagResponsibility{0x0E0F, PropertyType::Boolean};
inline constexpr PropertyTag PidTagDisplayType{0x3900, PropertyType::Integer32};
// Gives the internet address of a recipient whose PidTagAddressType is not "SMTP".
inline constexpr PropertyTag PidTagSmtpAddress{0x39FE, PropertyType::String};
inline constexpr PropertyTag PidTagRecipientDisplayName{0x5FF6, PropertyType::String};

// Attachment.
inline constexpr PropertyTag PidTagAttachSize{0x0E20, PropertyType::Integer32};
inline constexpr PropertyTag PidTagAttachDataBinary{0x3701, PropertyType::Binary};
// Shares id 0x3701 with PidTagAttachDataBinary; only the type separates 0x3701000D from
// 0x37010102. PidTagAttachMethod tells which to expect: kAttachByValue goes with the binary,
// kAttachEmbeddedMessage with the object. A lookup by id alone cannot tell them apart.
inline constexpr PropertyTag PidTagAttachDataObject{0x3701, PropertyType::Object};
inline constexpr PropertyTag PidTagAttachExtension{0x3703, PropertyType::String};
// The short 8.3 name; PidTagAttachLongFilename holds the full one and is the better choice when
// both are present.
inline constexpr PropertyTag PidTagAttachFilename{0x3704, PropertyType::String};
inline constexpr PropertyTag PidTagAttachMethod{0x3705, PropertyType::Integer32};
inline constexpr PropertyTag PidTagAttachLongFilename{0x3707, PropertyType::String};
// A character offset into the body; -1 (0xFFFFFFFF) means the attachment is not drawn in the text.
inline constexpr PropertyTag PidTagRenderingPosition{0x370B, PropertyType::Integer32};
inline constexpr PropertyTag PidTagAttachMimeTag{0x370E, PropertyType::String};
// Matches a "cid:" reference in the HTML body, so changing or dropping it breaks inline images.
inline constexpr PropertyTag PidTagAttachContentId{0x3712, PropertyType::String};
inline constexpr PropertyTag PidTagAttachContentLocation{0x3713, PropertyType::String};
inline constexpr PropertyTag PidTagAttachFlags{0x3714, PropertyType::Integer32};
inline constexpr PropertyTag PidTagAttachmentHidden{0x7FFE, PropertyType::Boolean};
// The highest id before 0x8000, where the range of named properties begins.
inline constexpr PropertyTag PidTagAttachmentContactPhoto{0x7FFF, PropertyType::Boolean};

// Contact ([MS-OXOCNTC]).
inline constexpr PropertyTag PidTagCallbackTelephoneNumber{0x3A02, PropertyType::String};
inline constexpr PropertyTag PidTagGeneration{0x3A05, PropertyType::String};
inline constexpr PropertyTag PidTagGivenName{0x3A06, PropertyType::String};
inline constexpr PropertyTag PidTagBusinessTelephoneNumber{0x3A08, PropertyType::String};
inline constexpr PropertyTag PidTagHomeTelephoneNumber{0x3A09, PropertyType::String};
inline constexpr PropertyTag PidTagInitials{0x3A0A, PropertyType::String};
inline constexpr PropertyTag PidTagSurname{0x3A11, PropertyType::String};
inline constexpr PropertyTag PidTagPostalAddress{0x3A15, PropertyType::String};
inline constexpr PropertyTag PidTagCompanyName{0x3A16, PropertyType::String};
// The job title; a form of address such as "Dr." belongs in PidTagDisplayNamePrefix.
inline constexpr PropertyTag PidTagTitle{0x3A17, PropertyType::String};
inline constexpr PropertyTag PidTagDepartmentName{0x3A18, PropertyType::String};
inline constexpr PropertyTag PidTagOfficeLocation{0x3A19, PropertyType::String};
inline constexpr PropertyTag PidTagPrimaryTelephoneNumber{0x3A1A, PropertyType::String};
inline constexpr PropertyTag PidTagBusiness2TelephoneNumber{0x3A1B, PropertyType::String};
inline constexpr PropertyTag PidTagMobileTelephoneNumber{0x3A1C, PropertyType::String};
inline constexpr PropertyTag PidTagBusinessFaxNumber{0x3A24, PropertyType::String};
inline constexpr PropertyTag PidTagCountry{0x3A26, PropertyType::String};
inline constexpr PropertyTag PidTagLocality{0x3A27, PropertyType::String};
// The one contact property in this group that is not a string.
inline constexpr PropertyTag PidTagBirthday{0x3A42, PropertyType::Time};
inline constexpr PropertyTag PidTagDisplayNamePrefix{0x3A45, PropertyType::String};

// What a store computes or keeps for itself, and what names the source store
// and its synchronisation (the carry-over rules leave these out).
inline constexpr PropertyTag PidTagSubjectPrefix{0x003D, PropertyType::String};
inline constexpr PropertyTag PidTagParentEntryId{0x0E09, PropertyType::Binary};
inline constexpr PropertyTag PidTagSentMailEntryId{0x0E0A, PropertyType::Binary};
// Object type: recipients and attachments are tables of their own, not bytes to be copied as a
// value.
inline constexpr PropertyTag PidTagMessageRecipients{0x0E12, PropertyType::Object};
inline constexpr PropertyTag PidTagMessageAttachments{0x0E13, PropertyType::Object};
// Repeats what kMessageFlagHasAttachment says in PidTagMessageFlags, so the two must agree.
inline constexpr PropertyTag PidTagHasAttachments{0x0E1B, PropertyType::Boolean};
// The subject without its prefix: "RE: Budget" gives "Budget", with "RE: " in PidTagSubjectPrefix.
inline constexpr PropertyTag PidTagNormalizedSubject{0x0E1D, PropertyType::String};
inline constexpr PropertyTag PidTagAttachNumber{0x0E21, PropertyType::Integer32};
inline constexpr PropertyTag PidTagInternetArticleNumber{0x0E23, PropertyType::Integer32};
inline constexpr PropertyTag PidTagSecurityDescriptor{0x0E27, PropertyType::Binary};
inline constexpr PropertyTag PidTagReplCopiedfromVersionhistory{0x0E3C, PropertyType::Binary};
inline constexpr PropertyTag PidTagReplCopiedfromItemid{0x0E3D, PropertyType::Binary};
// Describes the rights of whoever opened the object, so it has no meaning once copied elsewhere.
inline constexpr PropertyTag PidTagAccess{0x0FF4, PropertyType::Integer32};
inline constexpr PropertyTag PidTagInstanceKey{0x0FF6, PropertyType::Binary};
inline constexpr PropertyTag PidTagAccessLevel{0x0FF7, PropertyType::Integer32};
inline constexpr PropertyTag PidTagMappingSignature{0x0FF8, PropertyType::Binary};
inline constexpr PropertyTag PidTagStoreRecordKey{0x0FFA, PropertyType::Binary};
inline constexpr PropertyTag PidTagStoreEntryId{0x0FFB, PropertyType::Binary};
inline constexpr PropertyTag PidTagRowid{0x3000, PropertyType::Integer32};
inline constexpr PropertyTag PidTagConversationId{0x3013, PropertyType::Binary};
inline constexpr PropertyTag PidTagStoreSupportMask{0x340D, PropertyType::Integer32};
inline constexpr PropertyTag PidTagStoreState{0x340E, PropertyType::Integer32};
// Synchronisation identities and versions: carried into another store, they would make a copy
// claim to be the source object at a given change.
inline constexpr PropertyTag PidTagSourceKey{0x65E0, PropertyType::Binary};
inline constexpr PropertyTag PidTagParentSourceKey{0x65E1, PropertyType::Binary};
inline constexpr PropertyTag PidTagChangeKey{0x65E2, PropertyType::Binary};
inline constexpr PropertyTag PidTagPredecessorChangeList{0x65E3, PropertyType::Binary};
inline constexpr PropertyTag PidTagLocalCommitTime{0x6709, PropertyType::Time};
inline constexpr PropertyTag PidTagLocalCommitTimeMax{0x670A, PropertyType::Time};
// Server ids of 64 bits, not to be confused with the 32-bit node ids of a PST.
inline constexpr PropertyTag PidTagFolderId{0x6748, PropertyType::Integer64};
inline constexpr PropertyTag PidTagParentFolderId{0x6749, PropertyType::Integer64};
inline constexpr PropertyTag PidTagMid{0x674A, PropertyType::Integer64};
inline constexpr PropertyTag PidTagInstID{0x674D, PropertyType::Integer64};
inline constexpr PropertyTag PidTagInstanceNum{0x674E, PropertyType::Integer32};
inline constexpr PropertyTag PidTagChangeNumber{0x67A4, PropertyType::Integer64};

}  // namespace mapi
