#pragma once
// The PST CRC (MS-PST 5.3): table CRC-32, polynomial 0xEDB88320, initial value
// 0 and no final inversion (zlib's crc32 inverts before and after).

#include "platform/pst/bytes.h"

#include <cstdint>

namespace pst::ndb {

std::uint32_t computeCrc(ByteSpan data, std::uint32_t crc = 0);

}  // namespace pst::ndb
