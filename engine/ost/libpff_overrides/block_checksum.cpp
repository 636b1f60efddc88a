// The checksum libpff verifies on every block, index page and allocation
// page it reads (the PST's CRC-32 without its final inversion, MS-PST 5.3).
// libpff computes it a byte at a time, which costs a sixth of a conversion;
// this unit defines the library's exported libfmapi_checksum_calculate_weak_crc32,
// which takes precedence over the library's through the dynamic linker, with
// the PST writer's CRC: the same values, with carry-less multiplies where the
// processor has them (zlib's table, which it used before, was still 5% of a
// large conversion). Calls the library
// would refuse, and every call with a libpff release other than the one
// checked, go to the library's own function. Nothing calls it by name: the
// engine's link options keep it in every program.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "platform/checksum/crc.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

extern "C" int libfmapi_checksum_calculate_weak_crc32(std::uint32_t* checksum, const std::uint8_t* buffer,
                                                      std::size_t size, std::uint32_t initial, libpff_error_t** error);

namespace engine {

namespace {

using ChecksumFunction = decltype(&libfmapi_checksum_calculate_weak_crc32);

ChecksumFunction libraryChecksum()
{
    static const ChecksumFunction function = libraryDefinition<ChecksumFunction>(
        "libfmapi_checksum_calculate_weak_crc32");
    return function;
}

// The checked release's checksum: the reflected CRC-32 table of polynomial
// 0xEDB88320, started from the given value, not inverted.
bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && libraryChecksum() != nullptr;
    return checked;
}

}  // namespace

}  // namespace engine

extern "C" int libfmapi_checksum_calculate_weak_crc32(std::uint32_t* checksum, const std::uint8_t* buffer,
                                                      std::size_t size, std::uint32_t initial, libpff_error_t** error)
{
    if (!engine::checkedLibrary() || !checksum || !buffer ||
        size > static_cast<std::size_t>(std::numeric_limits<ssize_t>::max()))
        return engine::libraryChecksum()(checksum, buffer, size, initial, error);
    *checksum = ::checksum::computeCrc(std::span(reinterpret_cast<const std::byte*>(buffer), size), initial);
    return 1;
}
