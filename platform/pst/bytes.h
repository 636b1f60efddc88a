#pragma once
// Little-endian reading and writing of on-disk structures. Every PST layer
// encodes and decodes through these two classes; reads past the end throw
// pst::Error (Corrupt) instead of touching memory outside the buffer.

#include "platform/pst/store_error.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace pst {

using Bytes = std::vector<std::byte>;
using ByteSpan = std::span<const std::byte>;

class ByteReader {
public:
    // `what` names the structure being decoded, for error messages.
    explicit ByteReader(ByteSpan data, const char* what = "structure") : m_data(data), m_what(what) {}

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_pos; }
    void seek(std::size_t pos);
    void skip(std::size_t n);

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
    std::uint64_t u64() { return little(8); }
    ByteSpan bytes(std::size_t n) { return take(n); }

private:
    ByteSpan take(std::size_t n);
    std::uint64_t little(std::size_t n);

    ByteSpan m_data;
    const char* m_what;
    std::size_t m_pos = 0;
};

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { m_data.reserve(reserve); }

    void u8(std::uint8_t v) { m_data.push_back(static_cast<std::byte>(v)); }
    void u16(std::uint16_t v) { little<2>(v); }
    void u32(std::uint32_t v) { little<4>(v); }
    void u64(std::uint64_t v) { little<8>(v); }
    void bytes(ByteSpan b) { m_data.insert(m_data.end(), b.begin(), b.end()); }
    void zeros(std::size_t n) { m_data.insert(m_data.end(), n, std::byte{0}); }

    // Overwrites already written bytes, for fields known only later (sizes, CRCs).
    void patchU8(std::size_t at, std::uint8_t v);

    std::size_t size() const { return m_data.size(); }
    const Bytes& data() const { return m_data; }
    Bytes take() { return std::move(m_data); }

private:
    // Inline and of a fixed width: records are written a field at a time in
    // hot loops, and one insert of N bytes costs a third of N push_backs.
    template <std::size_t N>
    void little(std::uint64_t v)
    {
        std::byte b[N];
        for (std::size_t i = 0; i < N; ++i, v >>= 8)
            b[i] = static_cast<std::byte>(v & 0xff);
        m_data.insert(m_data.end(), b, b + N);
    }
    void patch(std::size_t at, std::uint64_t v, std::size_t n);

    Bytes m_data;
};

// Little-endian helpers on raw buffers, for hot paths that cannot afford a reader.
inline std::uint16_t loadU16(const std::byte* p)
{
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) | (std::to_integer<unsigned>(p[1]) << 8));
}
inline std::uint32_t loadU32(const std::byte* p)
{
    return loadU16(p) | (static_cast<std::uint32_t>(loadU16(p + 2)) << 16);
}
inline std::uint64_t loadU64(const std::byte* p)
{
    return loadU32(p) | (static_cast<std::uint64_t>(loadU32(p + 4)) << 32);
}
inline void storeU16(std::byte* p, std::uint16_t v)
{
    p[0] = static_cast<std::byte>(v & 0xFF);
    p[1] = static_cast<std::byte>(v >> 8);
}
inline void storeU32(std::byte* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}
inline void storeU64(std::byte* p, std::uint64_t v)
{
    storeU32(p, static_cast<std::uint32_t>(v));
    storeU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace pst
