#pragma once
// Contacts: their fields as the contact text builder takes them.

#include "engine/ost/detail_item.h"

#include <QVariant>

#include <cstdint>

namespace engine {

enum class TPSTContactField : std::uint8_t {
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
inline constexpr int kContactFieldCount = 30;

class TPSTContactItem : public TPSTDetailItem {
public:
    using TPSTDetailItem::TPSTDetailItem;

    // A QString for text fields, a local QDateTime for pcfBirthday (null
    // QVariant when there is none), the picture's bytes (QByteArray) for
    // pcfAvatar.
    QVariant Field(TPSTContactField field);
};

}  // namespace engine
