/*
 * Holds a property value as its type and its stored little-endian bytes, and converts between
 * those bytes and C++ values. The factories encode a value and pass it to the constructor, which
 * checks the bytes against the type; values a property context decodes go through the same
 * constructor. The typed readers call expect() and then load the bytes without a length check,
 * relying on what the constructor established. Multi-valued strings and binaries are packed as a
 * count, a table of offsets and the items.
 */
#include "platform/pst/ltp/property_value.h"

#include "platform/mapi_tags/multiple_values.h"
#include "platform/pst/store_error.h"

#include <bit>
#include <cstring>

namespace pst::ltp {
namespace {

Bytes littleBytes(std::uint64_t v, std::size_t n)
{
    // Writes the low byte first whatever the machine's byte order: 0x1234 in 2 bytes gives 34 12.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i, v >>= 8)
        b[i] = static_cast<std::byte>(v & 0xFF);
    return b;
}

std::string typeName(PropertyType t)
{
    return hex(static_cast<std::uint16_t>(t));
}

// Splits a PtypMultipleString/Binary value into its items.
std::vector<Bytes> splitVariableItems(ByteSpan data)
{
    std::vector<Bytes> out;
    // No bytes at all is accepted as no items, without a count; the property context reads an HNID
    // of 0 as such a value.
    if (data.empty())
        return out;
    ByteReader(data, "multi-valued property").u32();  // throws when shorter than its count
    const mapi::VariableItems split = mapi::splitVariableItems(data.data(), data.size());
    if (split.fault == mapi::VariableItems::Fault::CountTooLarge)
        throw Error::invalid("multi-valued property: count " + hex(split.count) + " does not fit its " +
                             hex(data.size()) + " bytes");
    if (!split.ok())
        throw Error::invalid("multi-valued property: item " + std::to_string(split.faultItem) + " at " +
                             hex(split.faultOffset) + " outside its value");
    for (const mapi::ValueItem& item : split.items)
        out.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(item.offset),
                         data.begin() + static_cast<std::ptrdiff_t>(item.offset + item.size));
    return out;
}

Bytes joinVariableItems(const std::vector<Bytes>& items)
{
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(items.size()));
    // Offsets count from the start of the value, so the first lies past the count and the offset
    // table. For items of 2 and 3 bytes it is 4 + 4 * 2 = 12, the second is 14, and the value ends
    // at 17.
    std::size_t offset = 4 + 4 * items.size();
    for (const Bytes& item : items) {
        w.u32(static_cast<std::uint32_t>(offset));
        offset += item.size();
    }
    for (const Bytes& item : items)
        w.bytes(item);
    return w.take();
}

}  // namespace

// On a little-endian machine UTF-16LE is the string's own memory: one copy.
Bytes utf16Bytes(std::u16string_view s)
{
    // Two bytes per code unit, with no terminator added.
    Bytes b(s.size() * 2);
    if constexpr (std::endian::native == std::endian::little) {
        if (!s.empty())
            std::memcpy(b.data(), s.data(), b.size());
    } else {
        for (std::size_t i = 0; i < s.size(); ++i) {
            b[2 * i] = static_cast<std::byte>(s[i] & 0xFF);
            b[2 * i + 1] = static_cast<std::byte>(s[i] >> 8);
        }
    }
    return b;
}

std::u16string utf16FromBytes(ByteSpan b)
{
    // Half the byte count, rounded down: a trailing odd byte is dropped, so 5 bytes give 2 code
    // units.
    std::u16string s(b.size() / 2, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
        if (!s.empty())
            std::memcpy(s.data(), b.data(), s.size() * 2);
    } else {
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char16_t>(loadU16(b.data() + 2 * i));
    }
    return s;
}

PropertyValue::PropertyValue(PropertyType type, Bytes data) : m_type(type), m_data(std::move(data))
{
    // Fixed-size types need their exact size, which lets the readers below load without a check.
    // Single variable-size ones such as String pass with any length.
    if (auto size = fixedSize(type); size && m_data.size() != *size)
        throw Error::invalid("property value of type " + typeName(type) + " needs " + hex(*size) + " bytes, has " +
                             hex(m_data.size()));
    if (isMultiValued(type)) {
        if (auto element = fixedSize(elementType(type))) {
            // A zero element size, as for a multi-valued Null, is tested first to keep the modulo
            // from dividing by zero. For MultipleInteger32, 8 bytes pass and 10 are refused; an
            // empty value passes as no items.
            if (*element == 0 || m_data.size() % *element != 0)
                throw Error::invalid("multi-valued property of type " + typeName(type) + ": " + hex(m_data.size()) +
                                     " bytes is no whole number of items");
        } else {
            // Called for its checks; the items are thrown away.
            splitVariableItems(m_data);
        }
    }
}

PropertyValue PropertyValue::integer16(std::int16_t v)
{
    return {PropertyType::Integer16, littleBytes(static_cast<std::uint16_t>(v), 2)};
}
PropertyValue PropertyValue::integer32(std::int32_t v)
{
    return {PropertyType::Integer32, littleBytes(static_cast<std::uint32_t>(v), 4)};
}
PropertyValue PropertyValue::integer64(std::int64_t v)
{
    return {PropertyType::Integer64, littleBytes(static_cast<std::uint64_t>(v), 8)};
}
PropertyValue PropertyValue::boolean(bool v)
{
    return {PropertyType::Boolean, Bytes{v ? std::byte{1} : std::byte{0}}};
}
PropertyValue PropertyValue::floating64(double v)
{
    // Stores the double's bit pattern, not a converted number.
    return {PropertyType::Floating64, littleBytes(std::bit_cast<std::uint64_t>(v), 8)};
}
PropertyValue PropertyValue::time(std::uint64_t fileTime)
{
    return {PropertyType::Time, littleBytes(fileTime, 8)};
}
PropertyValue PropertyValue::guid(const Guid& v)
{
    return {PropertyType::Guid, Bytes(v.bytes.begin(), v.bytes.end())};
}
PropertyValue PropertyValue::string(std::u16string_view v)
{
    return {PropertyType::String, utf16Bytes(v)};
}
PropertyValue PropertyValue::string8(std::string_view v)
{
    Bytes b(v.size());
    std::memcpy(b.data(), v.data(), v.size());
    return {PropertyType::String8, std::move(b)};
}
PropertyValue PropertyValue::binary(ByteSpan v)
{
    return {PropertyType::Binary, Bytes(v.begin(), v.end())};
}

PropertyValue PropertyValue::multipleInteger32(const std::vector<std::int32_t>& v)
{
    // Fixed-size items lie back to back with no count; the number follows from the length, so 3
    // items take 12 bytes.
    ByteWriter w(v.size() * 4);
    for (std::int32_t i : v)
        w.u32(static_cast<std::uint32_t>(i));
    return {PropertyType::MultipleInteger32, w.take()};
}

PropertyValue PropertyValue::multipleString(const std::vector<std::u16string>& v)
{
    std::vector<Bytes> items;
    for (const std::u16string& s : v)
        items.push_back(utf16Bytes(s));
    return {PropertyType::MultipleString, joinVariableItems(items)};
}

PropertyValue PropertyValue::multipleBinary(const std::vector<Bytes>& v)
{
    return {PropertyType::MultipleBinary, joinVariableItems(v)};
}

void PropertyValue::expect(PropertyType type) const
{
    // Types must match exactly: an Integer16 is not widened for asInteger32(), and a String8 is
    // not read as a String.
    if (m_type != type)
        throw Error::invalid("property value of type " + typeName(m_type) + " read as " + typeName(type));
}

std::int16_t PropertyValue::asInteger16() const
{
    expect(PropertyType::Integer16);
    return static_cast<std::int16_t>(loadU16(m_data.data()));
}
std::int32_t PropertyValue::asInteger32() const
{
    expect(PropertyType::Integer32);
    return static_cast<std::int32_t>(loadU32(m_data.data()));
}
std::int64_t PropertyValue::asInteger64() const
{
    expect(PropertyType::Integer64);
    return static_cast<std::int64_t>(loadU64(m_data.data()));
}
bool PropertyValue::asBoolean() const
{
    expect(PropertyType::Boolean);
    // Any nonzero byte reads as true, though boolean() writes 1.
    return m_data[0] != std::byte{0};
}
std::uint64_t PropertyValue::asTime() const
{
    expect(PropertyType::Time);
    return loadU64(m_data.data());
}
std::u16string PropertyValue::asString() const
{
    expect(PropertyType::String);
    return utf16FromBytes(m_data);
}
std::string PropertyValue::asString8() const
{
    expect(PropertyType::String8);
    // The bytes come back undecoded; no code page is applied.
    return std::string(reinterpret_cast<const char*>(m_data.data()), m_data.size());
}

}  // namespace pst::ltp
