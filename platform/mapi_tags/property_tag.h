#pragma once
// A property tag ([MS-OXCDATA] 2.9): the property id in the high 16 bits, the
// value type in the low 16. Readers that match by id alone (libpff) take the
// id; those that match the whole tag (libytnef, the store) take value().

#include "platform/mapi_tags/property_type.h"

#include <cstdint>

namespace mapi {

using PropertyId = std::uint16_t;

struct PropertyTag {
    PropertyId id = 0;
    PropertyType type = PropertyType::Unspecified;

    constexpr std::uint32_t value() const { return (std::uint32_t{id} << 16) | static_cast<std::uint16_t>(type); }
    static constexpr PropertyTag fromValue(std::uint32_t v)
    {
        return {static_cast<PropertyId>(v >> 16), static_cast<PropertyType>(v & 0xFFFF)};
    }
    // The same property with a value of another type (a string's 8-bit form).
    constexpr PropertyTag withType(PropertyType other) const { return {id, other}; }
    friend constexpr bool operator==(PropertyTag, PropertyTag) = default;
    friend constexpr bool operator<(PropertyTag a, PropertyTag b) { return a.value() < b.value(); }
};

}  // namespace mapi
