/*
 * Packs GUID fields into their sixteen stored bytes at compile time, so that the property sets
 * below can be compared directly with bytes taken from a store.
 */
#pragma once
// A GUID as stored on disk ([MS-DTYP] 2.3.4.2: Data1-3 little-endian), and the
// property sets the name-to-id map gives fixed indexes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pst::ltp {

struct Guid {
    std::array<std::byte, 16> bytes{};

    // The shifts fix the byte order whatever the machine's own: a d1 of 0x00020329 becomes 29 03
    // 02 00. d4 is already a byte sequence and is copied in order.
    static constexpr Guid fromFields(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
                                     std::array<std::uint8_t, 8> d4)
    {
        Guid g;
        for (int i = 0; i < 4; ++i)
            g.bytes[i] = static_cast<std::byte>((d1 >> (8 * i)) & 0xFF);
        for (int i = 0; i < 2; ++i) {
            g.bytes[4 + i] = static_cast<std::byte>((d2 >> (8 * i)) & 0xFF);
            g.bytes[6 + i] = static_cast<std::byte>((d3 >> (8 * i)) & 0xFF);
        }
        for (int i = 0; i < 8; ++i)
            g.bytes[8 + i] = static_cast<std::byte>(d4[i]);
        return g;
    }
    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    // Orders by stored bytes, not by field values: PSETID_Appointment (02 20 06 00) sorts before
    // PS_PUBLIC_STRINGS (29 03 02 00), although its d1 is the larger number.
    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;
};

// [MS-OXPROPS] 1.3.2.
inline constexpr Guid PS_MAPI = Guid::fromFields(0x00020328, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PS_PUBLIC_STRINGS = Guid::fromFields(0x00020329, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PSETID_Appointment = Guid::fromFields(0x00062002, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PSETID_Common = Guid::fromFields(0x00062008, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PSETID_Task = Guid::fromFields(0x00062003, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PSETID_Address = Guid::fromFields(0x00062004, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PSETID_Sharing = Guid::fromFields(0x00062014, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
inline constexpr Guid PS_INTERNET_HEADERS = Guid::fromFields(0x00020386, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});

}  // namespace pst::ltp
