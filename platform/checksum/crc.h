#pragma once
// The PST CRC (MS-PST 5.3): table CRC-32, polynomial 0xEDB88320, initial value
// 0 and no final inversion (zlib's crc32 inverts before and after).

#include <cstddef>
#include <cstdint>
#include <span>

namespace checksum {

std::uint32_t computeCrc(std::span<const std::byte> data, std::uint32_t crc = 0);

}  // namespace checksum
