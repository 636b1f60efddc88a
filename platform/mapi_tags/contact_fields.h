#pragma once
// The fields of a contact as the converter carries it from the OST to the
// PST: one table for the field list, the contact text's keys and the
// property each field is read from and written to ([MS-OXOCNTC]).

#include "platform/mapi_tags/long_ids.h"
#include "platform/mapi_tags/property_tags.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace mapi {

// In the order the contact text lists them; a field's key there is its name
// without "pcf".
enum class ContactField : std::uint8_t {
    pcfDisplayName,
    pcfFileAs,
    pcfGenerationalAbbreviation,
    pcfGivenName,
    pcfInitials,
    pcfSurname,
    pcfPostalAddress,
    pcfCompanyName,
    pcfJobTitle,
    pcfDepartmentName,
    pcfOfficeLocation,
    pcfCallbackPhoneNumber,
    pcfPrimaryPhoneNumber,
    pcfHomePhoneNumber,
    pcfBusinessPhoneNumber1,
    pcfBusinessPhoneNumber2,
    pcfMobilePhoneNumber,
    pcfBusinessFaxNumber,
    pcfCountry,
    pcfLocality,
    pcfTitle,
    pcfEMailAddress1,
    pcfEMailAddress2,
    pcfEMailAddress3,
    pcfIMAddress,
    pcfWorkAddress,
    pcfBirthday,
    pcfWebAddress,
    pcfNotes,
    pcfAvatar,
};

struct ContactFieldRow {
    ContactField field;
    const char* key;  // in the contact text
    // The text property the field is: a tag, or (tag id 0) the named
    // property `named`. Neither: a field of its own kind (the birthday, the
    // picture), read and written by the code that knows it.
    PropertyTag tag;
    LongId named;

    constexpr bool isTextProperty() const { return tag.id != 0 || named.lid != 0; }
    // The entry libpff reads it as: the property id, or the named
    // property's long id.
    constexpr std::uint32_t entry() const { return tag.id != 0 ? tag.id : named.lid; }
};

// The file-as name is written as PidLidFileUnder; Outlook's OSTs keep it in
// the subject too, where the reader takes it from. The notes are the plain
// text body.
inline constexpr ContactFieldRow kContactFields[] = {
    {ContactField::pcfDisplayName, "DisplayName", PidTagDisplayName, {}},
    {ContactField::pcfFileAs, "FileAs", {}, PidLidFileUnder},
    {ContactField::pcfGenerationalAbbreviation, "GenerationalAbbreviation", PidTagGeneration, {}},
    {ContactField::pcfGivenName, "GivenName", PidTagGivenName, {}},
    {ContactField::pcfInitials, "Initials", PidTagInitials, {}},
    {ContactField::pcfSurname, "Surname", PidTagSurname, {}},
    {ContactField::pcfPostalAddress, "PostalAddress", PidTagPostalAddress, {}},
    {ContactField::pcfCompanyName, "CompanyName", PidTagCompanyName, {}},
    {ContactField::pcfJobTitle, "JobTitle", PidTagTitle, {}},
    {ContactField::pcfDepartmentName, "DepartmentName", PidTagDepartmentName, {}},
    {ContactField::pcfOfficeLocation, "OfficeLocation", PidTagOfficeLocation, {}},
    {ContactField::pcfCallbackPhoneNumber, "CallbackPhoneNumber", PidTagCallbackTelephoneNumber, {}},
    {ContactField::pcfPrimaryPhoneNumber, "PrimaryPhoneNumber", PidTagPrimaryTelephoneNumber, {}},
    {ContactField::pcfHomePhoneNumber, "HomePhoneNumber", PidTagHomeTelephoneNumber, {}},
    {ContactField::pcfBusinessPhoneNumber1, "BusinessPhoneNumber1", PidTagBusinessTelephoneNumber, {}},
    {ContactField::pcfBusinessPhoneNumber2, "BusinessPhoneNumber2", PidTagBusiness2TelephoneNumber, {}},
    {ContactField::pcfMobilePhoneNumber, "MobilePhoneNumber", PidTagMobileTelephoneNumber, {}},
    {ContactField::pcfBusinessFaxNumber, "BusinessFaxNumber", PidTagBusinessFaxNumber, {}},
    {ContactField::pcfCountry, "Country", PidTagCountry, {}},
    {ContactField::pcfLocality, "Locality", PidTagLocality, {}},
    {ContactField::pcfTitle, "Title", PidTagDisplayNamePrefix, {}},
    {ContactField::pcfEMailAddress1, "EMailAddress1", {}, PidLidEmail1EmailAddress},
    {ContactField::pcfEMailAddress2, "EMailAddress2", {}, PidLidEmail2EmailAddress},
    {ContactField::pcfEMailAddress3, "EMailAddress3", {}, PidLidEmail3EmailAddress},
    {ContactField::pcfIMAddress, "IMAddress", {}, PidLidInstantMessagingAddress},
    {ContactField::pcfWorkAddress, "WorkAddress", {}, PidLidWorkAddress},
    {ContactField::pcfBirthday, "Birthday", {}, {}},
    {ContactField::pcfWebAddress, "WebAddress", {}, PidLidHtml},  // Outlook's "Web page address"
    {ContactField::pcfNotes, "Notes", PidTagBody, {}},
    {ContactField::pcfAvatar, "Avatar", {}, {}},
};
inline constexpr int kContactFieldCount = int(std::size(kContactFields));

constexpr bool contactFieldsInOrder()
{
    for (std::size_t i = 0; i < std::size(kContactFields); ++i)
        if (std::size_t(kContactFields[i].field) != i)
            return false;
    return std::size_t(ContactField::pcfAvatar) + 1 == std::size(kContactFields);
}
static_assert(contactFieldsInOrder(), "kContactFields holds every field once, in the enumeration's order");

constexpr const ContactFieldRow& contactFieldRow(ContactField field)
{
    return kContactFields[std::size_t(field)];
}

}  // namespace mapi
