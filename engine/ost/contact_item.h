#pragma once
// Contacts: their fields as the contact text builder takes them.

#include "engine/ost/detail_item.h"
#include "platform/mapi_tags/contact_fields.h"

#include <QVariant>

#include <cstdint>

namespace engine {

using TPSTContactField = mapi::ContactField;
inline constexpr int kContactFieldCount = mapi::kContactFieldCount;

class TPSTContactItem : public TPSTDetailItem {
public:
    using TPSTDetailItem::TPSTDetailItem;

    // A QString for text fields, a local QDateTime for pcfBirthday (null
    // QVariant when there is none), the picture's bytes (QByteArray) for
    // pcfAvatar.
    QVariant Field(TPSTContactField field);
};

}  // namespace engine
