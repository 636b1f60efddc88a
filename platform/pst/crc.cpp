/*
 * Computes the checksum a byte at a time through a table built at compile time.
 */
#include "platform/pst/crc.h"

#include <array>

namespace pst {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        // Entry i is the effect of shifting byte i out through eight single-bit steps.
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint32_t crc32(ByteSpan data, std::uint32_t crc)
{
    // Passing an earlier result as crc continues it over the next chunk.
    for (std::byte b : data)
        crc = kTable[(crc ^ std::to_integer<std::uint32_t>(b)) & 0xff] ^ (crc >> 8);
    return crc;
}

}  // namespace pst
