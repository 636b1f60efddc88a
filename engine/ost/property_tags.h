#pragma once
// Property identifiers (MS-OXPROPS) as libpff takes them: the 16-bit property
// id alone, without the value type. libpff matches an entry by id and, for
// the typed getters, by value type; a full 32-bit tag such as 0x007D001F never
// matches. Named properties (0x8000 and up) are given by the long id (LID) of
// their PSETID, which libpff resolves through the file's name-to-id map.
//
// The TNEF tags at the end are full 32-bit tags: that is how libytnef stores
// the MAPI properties of a TNEF stream.

#include <cstdint>

namespace engine {

using PropertyId = std::uint32_t;

// Message store (MS-OXCSTOR).
inline constexpr PropertyId PidTagIpmSubtreeEntryId = 0x35E0;
inline constexpr PropertyId PidTagIpmOutboxEntryId = 0x35E2;
inline constexpr PropertyId PidTagIpmWastebasketEntryId = 0x35E3;
inline constexpr PropertyId PidTagIpmSentMailEntryId = 0x35E4;

// Common.
inline constexpr PropertyId PidTagDisplayName = 0x3001;
inline constexpr PropertyId PidTagAddressType = 0x3002;
inline constexpr PropertyId PidTagEmailAddress = 0x3003;
inline constexpr PropertyId PidTagCreationTime = 0x3007;
inline constexpr PropertyId PidTagLastModificationTime = 0x3008;
inline constexpr PropertyId PidTagContainerClass = 0x3613;

// Message.
inline constexpr PropertyId PidTagMessageClass = 0x001A;
inline constexpr PropertyId PidTagSubject = 0x0037;
inline constexpr PropertyId PidTagClientSubmitTime = 0x0039;
inline constexpr PropertyId PidTagTransportMessageHeaders = 0x007D;
inline constexpr PropertyId PidTagSenderName = 0x0C1A;
inline constexpr PropertyId PidTagSenderAddressType = 0x0C1E;
inline constexpr PropertyId PidTagSenderEmailAddress = 0x0C1F;
inline constexpr PropertyId PidTagMessageDeliveryTime = 0x0E06;
inline constexpr PropertyId PidTagInternetCodepage = 0x3FDE;
inline constexpr PropertyId PidTagMessageCodepage = 0x3FFD;
inline constexpr PropertyId PidTagCodePageId = 0x66C3;
inline constexpr PropertyId PidTagSenderSmtpAddress = 0x5D01;
inline constexpr PropertyId PidTagSentRepresentingSmtpAddress = 0x5D02;
inline constexpr PropertyId PidTagOriginalSenderSmtpAddress = 0x5D09;  // "received by" on some writers

// Recipient.
inline constexpr PropertyId PidTagRecipientType = 0x0C15;
inline constexpr PropertyId PidTagSmtpAddress = 0x39FE;
inline constexpr PropertyId PidTagRecipientDisplayName = 0x5FF6;

// Bodies.
inline constexpr PropertyId PidTagBody = 0x1000;
inline constexpr PropertyId PidTagBodyHtml = 0x1013;

// Attachment.
inline constexpr PropertyId PidTagAttachDataBinary = 0x3701;
inline constexpr PropertyId PidTagAttachSize = 0x0E20;
inline constexpr PropertyId PidTagAttachFilename = 0x3704;
inline constexpr PropertyId PidTagAttachLongFilename = 0x3707;
inline constexpr PropertyId PidTagAttachMimeTag = 0x370E;
inline constexpr PropertyId PidTagAttachContentId = 0x3712;
inline constexpr PropertyId PidTagAttachContentLocation = 0x3713;

// Contact (MS-OXOCNTC).
inline constexpr PropertyId PidTagCallbackTelephoneNumber = 0x3A02;
inline constexpr PropertyId PidTagGeneration = 0x3A05;
inline constexpr PropertyId PidTagGivenName = 0x3A06;
inline constexpr PropertyId PidTagBusinessTelephoneNumber = 0x3A08;
inline constexpr PropertyId PidTagHomeTelephoneNumber = 0x3A09;
inline constexpr PropertyId PidTagInitials = 0x3A0A;
inline constexpr PropertyId PidTagSurname = 0x3A11;
inline constexpr PropertyId PidTagPostalAddress = 0x3A15;
inline constexpr PropertyId PidTagCompanyName = 0x3A16;
inline constexpr PropertyId PidTagTitle = 0x3A17;
inline constexpr PropertyId PidTagDepartmentName = 0x3A18;
inline constexpr PropertyId PidTagOfficeLocation = 0x3A19;
inline constexpr PropertyId PidTagPrimaryTelephoneNumber = 0x3A1A;
inline constexpr PropertyId PidTagBusiness2TelephoneNumber = 0x3A1B;
inline constexpr PropertyId PidTagMobileTelephoneNumber = 0x3A1C;
inline constexpr PropertyId PidTagBusinessFaxNumber = 0x3A24;
inline constexpr PropertyId PidTagCountry = 0x3A26;
inline constexpr PropertyId PidTagLocality = 0x3A27;
inline constexpr PropertyId PidTagDisplayNamePrefix = 0x3A45;

// Named properties by long id.
inline constexpr PropertyId PidLidWorkAddress = 0x801B;
inline constexpr PropertyId PidLidHtml = 0x802B;  // the contact's web page
inline constexpr PropertyId PidLidInstantMessagingAddress = 0x8062;
inline constexpr PropertyId PidLidEmail1EmailAddress = 0x8083;
inline constexpr PropertyId PidLidEmail2EmailAddress = 0x8093;
inline constexpr PropertyId PidLidEmail3EmailAddress = 0x80A3;
inline constexpr PropertyId PidLidBirthdayLocal = 0x80DE;  // local wall time, not UTC
inline constexpr PropertyId PidLidLocation = 0x8208;
inline constexpr PropertyId PidLidAppointmentStartWhole = 0x820D;
inline constexpr PropertyId PidLidAppointmentEndWhole = 0x820E;
// The named property read as an item's description (long id 0x8027).
inline constexpr PropertyId kDescriptionLid = 0x8027;

// Value types (MS-OXCDATA 2.11.1).
inline constexpr std::uint32_t PtString8 = 0x001E;
inline constexpr std::uint32_t PtUnicode = 0x001F;
inline constexpr std::uint32_t PtObject = 0x000D;
inline constexpr std::uint32_t PtBinary = 0x0102;

constexpr std::uint32_t fullTag(PropertyId id, std::uint32_t type) { return (id << 16) | type; }

}  // namespace engine
