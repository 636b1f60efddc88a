#include "platform/pst/ndb/crc.h"

#include <array>

namespace pst::ndb {

namespace {

// Slicing-by-8 tables: the CRC runs over every block written, so it is worth
// eight table lookups per eight bytes instead of one per byte.
struct CrcTables {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    CrcTables()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const CrcTables& tables()
{
    static const CrcTables tables;
    return tables;
}

}  // namespace

std::uint32_t computeCrc(ByteSpan data, std::uint32_t crc)
{
    const auto& t = tables().t;
    const std::byte* p = data.data();
    std::size_t n = data.size();
    while (n >= 8) {
        std::uint32_t lo = loadU32(p) ^ crc;
        std::uint32_t hi = loadU32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = t[0][(crc ^ std::to_integer<std::uint32_t>(*p++)) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace pst::ndb
