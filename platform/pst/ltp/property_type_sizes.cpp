/*
 * Decides which property types the store can hold, using the shared MAPI helpers to tell
 * multi-valued types and their elements apart.
 */
#include "platform/pst/ltp/property_type_sizes.h"

#include "platform/mapi_tags/property_type_traits.h"

namespace pst::ltp {

bool isKnownType(PropertyType type)
{
    switch (isMultiValued(type) ? elementType(type) : type) {
    case PropertyType::Null:
        // Null has no multi-valued form, so 0x1001 is refused.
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
    case PropertyType::ErrorCode:
    case PropertyType::Boolean:
    case PropertyType::Object:
    case PropertyType::ServerId:
    case PropertyType::Restriction:
    case PropertyType::RuleAction:
        return !isMultiValued(type);
    // Unspecified and unlisted codes are refused, also when the multiple-value flag is set.
    default:
        return false;
    }
}

}  // namespace pst::ltp
