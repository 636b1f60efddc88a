#include "platform/pst/ndb/crc.h"

#include <zlib.h>

namespace pst::ndb {

// zlib's crc32 is the same CRC with the register inverted before and after:
// inverting around it gives the plain register update the format uses, at
// zlib's speed (it runs over every block written and read).
std::uint32_t computeCrc(ByteSpan data, std::uint32_t crc)
{
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    return static_cast<std::uint32_t>(~crc32_z(~crc & 0xFFFFFFFFul, p, data.size())) & 0xFFFFFFFFu;
}

}  // namespace pst::ndb
