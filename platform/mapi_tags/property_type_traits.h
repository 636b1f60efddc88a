#pragma once
// What a property type is in numbers: the code a tag's low 16 bits and
// libpff's value types carry, and how many bytes a fixed-size value takes.

#include "platform/mapi_tags/property_type.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mapi {

constexpr std::uint16_t typeCode(PropertyType type)
{
    return static_cast<std::uint16_t>(type);
}

// The byte size of a fixed-size type; nullopt for variable-size and
// multi-valued types.
constexpr std::optional<std::size_t> fixedSize(PropertyType type)
{
    switch (type) {
    case PropertyType::Null:
        return 0;
    case PropertyType::Boolean:
        return 1;
    case PropertyType::Integer16:
        return 2;
    case PropertyType::Integer32:
    case PropertyType::Floating32:
    case PropertyType::ErrorCode:
        return 4;
    case PropertyType::Floating64:
    case PropertyType::Currency:
    case PropertyType::FloatingTime:
    case PropertyType::Integer64:
    case PropertyType::Time:
        return 8;
    case PropertyType::Guid:
        return 16;
    default:
        return std::nullopt;
    }
}

}  // namespace mapi
