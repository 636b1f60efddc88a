/*
 * Bounds-checked cursor moves and little-endian decoding for ByteReader, plus in-place overwriting
 * for ByteWriter.
 */
#include "platform/pst/bytes.h"

namespace pst {

void ByteReader::seek(std::size_t pos)
{
    // A position equal to the size is allowed: it is the end, with nothing remaining.
    if (pos > m_data.size())
        throw Error::corrupt(std::string(m_what) + ": offset " + hex(pos) + " past its end " + hex(m_data.size()));
    m_pos = pos;
}

void ByteReader::skip(std::size_t n)
{
    take(n);
}

ByteSpan ByteReader::take(std::size_t n)
{
    // Compared with what remains, not as m_pos + n, which could wrap for a huge n. A failed take
    // leaves the position unmoved.
    if (n > remaining())
        throw Error::corrupt(std::string(m_what) + ": needs " + hex(n) + " bytes at offset " + hex(m_pos) + ", only " +
                             hex(remaining()) + " left");
    ByteSpan out = m_data.subspan(m_pos, n);
    m_pos += n;
    return out;
}

std::uint64_t ByteReader::little(std::size_t n)
{
    ByteSpan b = take(n);
    std::uint64_t v = 0;
    // Runs from the last byte down, so bytes 34 12 give 0x1234.
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | std::to_integer<std::uint64_t>(b[i]);
    return v;
}

void ByteWriter::patch(std::size_t at, std::uint64_t v, std::size_t n)
{
    if (at + n > m_data.size())
        throw Error::invalid("ByteWriter: patch at " + hex(at) + " past the end " + hex(m_data.size()));
    for (std::size_t i = 0; i < n; ++i, v >>= 8)
        m_data[at + i] = static_cast<std::byte>(v & 0xff);
}

void ByteWriter::patchU8(std::size_t at, std::uint8_t v)
{
    patch(at, v, 1);
}

}  // namespace pst
