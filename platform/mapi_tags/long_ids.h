#pragma once
// Named properties of Outlook's property sets by long id (LID, [MS-OXPROPS]).
// A store maps each to a property id of its own through its name-to-id map;
// libpff resolves the LID itself, the store's writer is given set and LID.

#include <cstdint>

namespace mapi {

// A property set {data1-0000-0000-C000-000000000046}, by its first field.
enum class PropertySet : std::uint32_t {
    Appointment = 0x00062002,
    Address = 0x00062004,
    Common = 0x00062008,
    PublicStrings = 0x00020329,  // named by string (PS_PUBLIC_STRINGS)
};

struct LongId {
    PropertySet set;
    std::uint32_t lid;
};

inline constexpr LongId PidLidFileUnder{PropertySet::Address, 0x8005};
inline constexpr LongId PidLidHasPicture{PropertySet::Address, 0x8015};
inline constexpr LongId PidLidWorkAddress{PropertySet::Address, 0x801B};
inline constexpr LongId PidLidHtml{PropertySet::Address, 0x802B};  // the contact's web page
inline constexpr LongId PidLidInstantMessagingAddress{PropertySet::Address, 0x8062};
inline constexpr LongId PidLidEmail1EmailAddress{PropertySet::Address, 0x8083};
inline constexpr LongId PidLidEmail2EmailAddress{PropertySet::Address, 0x8093};
inline constexpr LongId PidLidEmail3EmailAddress{PropertySet::Address, 0x80A3};
inline constexpr LongId PidLidBirthdayLocal{PropertySet::Address, 0x80DE};  // local wall time, not UTC
inline constexpr LongId PidLidLocation{PropertySet::Appointment, 0x8208};
inline constexpr LongId PidLidAppointmentStartWhole{PropertySet::Appointment, 0x820D};
inline constexpr LongId PidLidAppointmentEndWhole{PropertySet::Appointment, 0x820E};
inline constexpr LongId PidLidAppointmentRecur{PropertySet::Appointment, 0x8216};
inline constexpr LongId PidLidReminderDelta{PropertySet::Common, 0x8501};
inline constexpr LongId PidLidReminderSet{PropertySet::Common, 0x8503};

}  // namespace mapi
