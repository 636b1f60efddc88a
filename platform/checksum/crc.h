#pragma once
// The PST CRC (MS-PST 5.3): table CRC-32, polynomial 0xEDB88320, initial value
// 0 and no final inversion (zlib's crc32 inverts before and after).

#include <cstddef>
#include <cstdint>
#include <span>

namespace checksum {

// The widest of the kernels below the processor has.
std::uint32_t computeCrc(std::span<const std::byte> data, std::uint32_t crc = 0);

// The ways of computing it, narrowest first: zlib's table, and carry-less
// multiplies in 16-, 32- or 64-byte registers (every x86-64 since 2010 has the
// first; the others need VPCLMULQDQ with AVX2 or AVX-512).
enum class CrcKernel { Table, Clmul128, Clmul256, Clmul512 };

// Whether this processor runs `kernel` (the table: always).
bool crcKernelAvailable(CrcKernel kernel);

// The CRC by `kernel`, which must be available; all give the same values.
// Tests and benchmarks reach each with it.
std::uint32_t computeCrcBy(CrcKernel kernel, std::span<const std::byte> data, std::uint32_t crc = 0);

}  // namespace checksum
