/*
 * Tells which property types the store can hold and how many bytes a value of a fixed-size type
 * takes.
 */
#include "platform/pst/ltp/property_tag.h"

namespace pst::ltp {

bool isKnownType(PropertyType type)
{
    // A multi-valued type is judged by its element type, so 0x101F is looked up as String.
    switch (isMultiValued(type) ? elementType(type) : type) {
    case PropertyType::Null:
        return !isMultiValued(type);
    case PropertyType::Integer16:
    case PropertyType::Integer32:
    case PropertyType::Floating32:
    case PropertyType::Floating64:
    case PropertyType::Currency:
    case PropertyType::FloatingTime:
    case PropertyType::Integer64:
    case PropertyType::String8:
    case PropertyType::String:
    case PropertyType::Time:
    case PropertyType::Guid:
    case PropertyType::Binary:
        return true;
    // Held as single values; the multi-valued form, such as 0x100B for Boolean, is refused.
    case PropertyType::ErrorCode:
    case PropertyType::Boolean:
    case PropertyType::Object:
    case PropertyType::ServerId:
    case PropertyType::Restriction:
    case PropertyType::RuleAction:
        return !isMultiValued(type);
    default:
        return false;
    }
}

std::optional<std::size_t> fixedSize(PropertyType type)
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
    // Variable-size types land here, and so do multi-valued ones, since the flag bit keeps them
    // from matching a case above.
    default:
        return std::nullopt;
    }
}

}  // namespace pst::ltp
