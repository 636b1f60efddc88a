/*
 * Defines property types and tags as compile-time values shared by the code that reads and writes
 * properties. A tag joins a 16-bit id with a 16-bit type, and converts to and from one 32-bit
 * number. Multi-valued types are their element type with a flag bit set, so isMultiValued() and
 * elementType() work by bit operations, with no table. Neither they nor fromValue() check that a
 * code is a listed type; isKnownType() does that.
 */
#pragma once
// Property types and tags ([MS-OXCDATA] 2.11.1, [MS-OXPROPS]) as stored by
// property and table contexts. Every tag the store's code names is defined here
// once.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pst::ltp {

// The numbers are written to and read from the store as they stand, so they must not change. A
// multi-valued type is its single form plus 0x1000: String is 0x001F, MultipleString 0x101F. A
// value cast from stored data may match no enumerator, so a switch over it needs a default.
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

// Whether this store can hold values of the type (the types [MS-PST] 2.3.3.4 lists).
bool isKnownType(PropertyType type);
// The byte size of a fixed-size type; nullopt for variable-size and
// multi-valued types.
std::optional<std::size_t> fixedSize(PropertyType type);
// Looks at the flag bit alone, so it is true for an unlisted code such as 0x1001 too.
inline bool isMultiValued(PropertyType type) { return (static_cast<std::uint16_t>(type) & kMultipleValueFlag) != 0; }
inline PropertyType elementType(PropertyType type)
{
    // Clears the flag bit: 0x1102 gives 0x0102, Binary. A single-valued type comes back unchanged.
    return static_cast<PropertyType>(static_cast<std::uint16_t>(type) & ~kMultipleValueFlag);
}

using PropertyId = std::uint16_t;

// A property tag: id in the high 16 bits, type in the low 16.
struct PropertyTag {
    PropertyId id = 0;
    PropertyType type = PropertyType::Unspecified;

    // Id 0x0037 with type String, 0x001F, gives 0x0037001F. The id is widened before the shift, so
    // ids from 0x8000 up do not run into a sign bit.
    constexpr std::uint32_t value() const { return (std::uint32_t{id} << 16) | static_cast<std::uint16_t>(type); }
    static constexpr PropertyTag fromValue(std::uint32_t v)
    {
        // The reverse of value(): 0x0E070003 gives id 0x0E07 and type Integer32.
        return {static_cast<PropertyId>(v >> 16), static_cast<PropertyType>(v & 0xFFFF)};
    }
    // Compares id and type, so two tags with one id and different types are unequal.
    friend constexpr bool operator==(PropertyTag, PropertyTag) = default;
    // Orders by id first and by type within an id, as the id is in the high bits.
    friend constexpr bool operator<(PropertyTag a, PropertyTag b) { return a.value() < b.value(); }
};

// Tags the node database's tables and maps carry ([MS-PST] 2.3.4, 2.4.7).
inline constexpr PropertyTag PidTagNameidBucketCount{0x0001, PropertyType::Integer32};
inline constexpr PropertyTag PidTagNameidStreamGuid{0x0002, PropertyType::Binary};
inline constexpr PropertyTag PidTagNameidStreamEntry{0x0003, PropertyType::Binary};
inline constexpr PropertyTag PidTagNameidStreamString{0x0004, PropertyType::Binary};
// An id without a type, and the same number as PidTagBody's id: what 0x1000 means depends on the
// context that holds it.
inline constexpr PropertyId kNameidBucketBase = 0x1000;  // PidTagNameidBucketBase
inline constexpr PropertyTag PidTagLtpRowId{0x67F2, PropertyType::Integer32};
inline constexpr PropertyTag PidTagLtpRowVer{0x67F3, PropertyType::Integer32};

// Store, folder and message tags ([MS-OXPROPS]).
inline constexpr PropertyTag PidTagMessageClass{0x001A, PropertyType::String};
inline constexpr PropertyTag PidTagSubject{0x0037, PropertyType::String};
inline constexpr PropertyTag PidTagMessageFlags{0x0E07, PropertyType::Integer32};
// Integer32 fits the 4-byte record slot, so PropertyContextBuilder::setLaidOut() can rewrite it
// after a build.
inline constexpr PropertyTag PidTagMessageSize{0x0E08, PropertyType::Integer32};
inline constexpr PropertyTag PidTagReplItemid{0x0E30, PropertyType::Binary};
inline constexpr PropertyTag PidTagReplChangenum{0x0E33, PropertyType::Integer64};
inline constexpr PropertyTag PidTagReplVersionHistory{0x0E34, PropertyType::Binary};
inline constexpr PropertyTag PidTagReplFlags{0x0E38, PropertyType::Integer32};
inline constexpr PropertyTag PidTagRecipientType{0x0C15, PropertyType::Integer32};
inline constexpr PropertyTag PidTagDisplayBcc{0x0E02, PropertyType::String};
inline constexpr PropertyTag PidTagDisplayCc{0x0E03, PropertyType::String};
inline constexpr PropertyTag PidTagDisplayTo{0x0E04, PropertyType::String};
// Time takes 8 bytes, too many for a record slot, so a property context keeps it outside the
// record.
inline constexpr PropertyTag PidTagMessageDeliveryTime{0x0E06, PropertyType::Time};
inline constexpr PropertyTag PidTagMessageStatus{0x0E17, PropertyType::Integer32};
inline constexpr PropertyTag PidTagAttachSize{0x0E20, PropertyType::Integer32};
inline constexpr PropertyTag PidTagSearchKey{0x300B, PropertyType::Binary};
// Shares id 0x3701 with PidTagAttachDataBinary. The builder keeps one value per id, so a lookup by
// tag tells which of the two is stored, while a lookup by id returns either.
inline constexpr PropertyTag PidTagAttachDataObject{0x3701, PropertyType::Object};
inline constexpr PropertyTag PidTagAttachFilename{0x3704, PropertyType::String};
inline constexpr PropertyTag PidTagAttachMethod{0x3705, PropertyType::Integer32};
inline constexpr PropertyTag PidTagAttachLongFilename{0x3707, PropertyType::String};
inline constexpr PropertyTag PidTagRecordKey{0x0FF9, PropertyType::Binary};
inline constexpr PropertyTag PidTagBody{0x1000, PropertyType::String};
inline constexpr PropertyTag PidTagDisplayName{0x3001, PropertyType::String};
inline constexpr PropertyTag PidTagCreationTime{0x3007, PropertyType::Time};
inline constexpr PropertyTag PidTagLastModificationTime{0x3008, PropertyType::Time};
inline constexpr PropertyTag PidTagValidFolderMask{0x35DF, PropertyType::Integer32};
inline constexpr PropertyTag PidTagIpmSubTreeEntryId{0x35E0, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmWastebasketEntryId{0x35E3, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmCommonViewsEntryId{0x35E6, PropertyType::Binary};
inline constexpr PropertyTag PidTagIpmFinderEntryId{0x35E7, PropertyType::Binary};
inline constexpr PropertyTag PidTagComment{0x3004, PropertyType::String};
inline constexpr PropertyTag PidTagPstPassword{0x67FF, PropertyType::Integer32};
inline constexpr PropertyTag PidTagContentCount{0x3602, PropertyType::Integer32};
inline constexpr PropertyTag PidTagContentUnreadCount{0x3603, PropertyType::Integer32};
inline constexpr PropertyTag PidTagSubfolders{0x360A, PropertyType::Boolean};
inline constexpr PropertyTag PidTagContainerClass{0x3613, PropertyType::String};
inline constexpr PropertyTag PidTagAttachDataBinary{0x3701, PropertyType::Binary};
inline constexpr PropertyTag PidTagRenderingPosition{0x370B, PropertyType::Integer32};

}  // namespace pst::ltp
