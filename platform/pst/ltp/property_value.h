#pragma once
// One property value as this layer stores it: the type and the value's bytes
// in their on-disk form ([MS-PST] 2.3.3.4): little-endian fixed-size values,
// UTF-16LE strings without terminator, and multi-valued types in their packed
// forms. Keeping the stored bytes makes reading and writing lossless for every
// type; the typed makers and accessors below cover what callers use.

#include "platform/pst/bytes.h"
#include "platform/pst/ltp/guid.h"
#include "platform/pst/ltp/property_type_sizes.h"

#include <string>
#include <string_view>
#include <vector>

namespace pst::ltp {

class PropertyValue {
public:
    PropertyValue() = default;
    // Throws pst::Error (Invalid) when a fixed-size type gets the wrong length
    // or a multi-valued type's bytes do not parse.
    PropertyValue(PropertyType type, Bytes data);

    static PropertyValue integer16(std::int16_t v);
    static PropertyValue integer32(std::int32_t v);
    static PropertyValue integer64(std::int64_t v);
    static PropertyValue boolean(bool v);
    static PropertyValue floating64(double v);
    static PropertyValue time(std::uint64_t fileTime);
    static PropertyValue guid(const Guid& v);
    static PropertyValue string(std::u16string_view v);
    static PropertyValue string8(std::string_view v);
    static PropertyValue binary(ByteSpan v);
    static PropertyValue multipleInteger32(const std::vector<std::int32_t>& v);
    // PtypMultipleString / PtypMultipleBinary: count, offsets, then the items.
    static PropertyValue multipleString(const std::vector<std::u16string>& v);
    static PropertyValue multipleBinary(const std::vector<Bytes>& v);

    PropertyType type() const { return m_type; }
    const Bytes& data() const { return m_data; }

    // The typed reads throw pst::Error (Invalid) on a value of another type.
    std::int16_t asInteger16() const;
    std::int32_t asInteger32() const;
    std::int64_t asInteger64() const;
    bool asBoolean() const;
    std::uint64_t asTime() const;
    std::u16string asString() const;
    std::string asString8() const;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

private:
    void expect(PropertyType type) const;

    PropertyType m_type = PropertyType::Null;
    Bytes m_data;
};

// The UTF-16LE bytes of a string and back.
Bytes utf16Bytes(std::u16string_view s);
std::u16string utf16FromBytes(ByteSpan b);

}  // namespace pst::ltp
