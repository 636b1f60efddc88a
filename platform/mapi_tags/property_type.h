/*
 * Numbers the property value types and, by testing or clearing a single bit, tells lists from
 * single values and finds a list's element type.
 */
#pragma once
// Property value types ([MS-OXCDATA] 2.11.1): the low 16 bits of a property
// tag.

#include <cstdint>

namespace mapi {

enum class PropertyType : std::uint16_t {
    Unspecified = 0x0000,
    Null = 0x0001,
    Integer16 = 0x0002,
    Integer32 = 0x0003,
    Floating32 = 0x0004,
    Floating64 = 0x0005,
    Currency = 0x0006,
    FloatingTime = 0x0007,
    ErrorCode = 0x000A,
    Boolean = 0x000B,
    Object = 0x000D,
    Integer64 = 0x0014,
    // Text in an 8-bit code page, whereas String is UTF-16; the bytes alone do not tell which code
    // page.
    String8 = 0x001E,
    String = 0x001F,
    Time = 0x0040,
    Guid = 0x0048,
    ServerId = 0x00FB,
    Restriction = 0x00FD,
    RuleAction = 0x00FE,
    Binary = 0x0102,
    MultipleInteger16 = 0x1002,
    MultipleInteger32 = 0x1003,
    MultipleFloating32 = 0x1004,
    MultipleFloating64 = 0x1005,
    MultipleCurrency = 0x1006,
    MultipleFloatingTime = 0x1007,
    MultipleInteger64 = 0x1014,
    MultipleString8 = 0x101E,
    MultipleString = 0x101F,
    MultipleTime = 0x1040,
    MultipleGuid = 0x1048,
    MultipleBinary = 0x1102,
};

inline constexpr std::uint16_t kMultipleValueFlag = 0x1000;

constexpr bool isMultiValued(PropertyType type)
{
    return (static_cast<std::uint16_t>(type) & kMultipleValueFlag) != 0;
}
constexpr PropertyType elementType(PropertyType type)
{
    // Clears the flag bit: MultipleString 0x101F gives String 0x001F. A single-valued type comes
    // back unchanged, so callers need not test first.
    return static_cast<PropertyType>(static_cast<std::uint16_t>(type) & ~kMultipleValueFlag);
}

}  // namespace mapi
