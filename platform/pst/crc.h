#pragma once
// The CRC-32 of the PST format (MS-PST 5.3) and of compressed RTF
// ([MS-OXRTFCP] 2.1.3.2): the reflected 0xEDB88320 table, started at 0 and
// never inverted, so it differs from zlib's crc32.

#include "platform/pst/bytes.h"

namespace pst {

std::uint32_t crc32(ByteSpan data, std::uint32_t crc = 0);

}  // namespace pst
