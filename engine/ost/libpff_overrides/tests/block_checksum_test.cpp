// The engine's block checksum gives libpff's own values: random data of
// every length around the word and vector sizes the CRC works in, at every alignment, from
// several starting values, and the library's refusals stay the library's.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Two definitions of one C function are compared here: the engine's, which a plain call to this
// name reaches, and libpff's own, fetched by name at run time. One buffer of pseudo-random bytes
// goes through both for each mix of length, start offset and starting value, and the sums must
// match. A last test checks only the engine's answer to null pointers.
extern "C" int libfmapi_checksum_calculate_weak_crc32(std::uint32_t* checksum, const std::uint8_t* buffer,
                                                      std::size_t size, std::uint32_t initial, libpff_error_t** error);

namespace {

using ChecksumFunction = decltype(&libfmapi_checksum_calculate_weak_crc32);

ChecksumFunction libraryChecksum()
{
    return engine::libraryDefinition<ChecksumFunction>("libfmapi_checksum_calculate_weak_crc32");
}

}  // namespace

TEST(BlockChecksum, SameValuesAsTheLibrary)
{
    ASSERT_TRUE(engine::checkedLibpffRelease()) << "libpff " << libpff_get_version();
    const ChecksumFunction library = libraryChecksum();
    ASSERT_NE(library, nullptr);
    // If both pointers were the same, the comparisons below would test a function against itself
    // and pass whatever it computed.
    ASSERT_NE(library, &libfmapi_checksum_calculate_weak_crc32);
    std::mt19937 random(5);
    // The buffer must hold the longest read at the largest offset: 69990 + 5 = 69995 bytes.
    std::vector<std::uint8_t> data(70000);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(random());
    const std::size_t sizes[] = {0, 1, 3, 7, 8, 9, 31, 32, 33, 511, 4096, 8176, 65535, 69990};
    for (const std::uint32_t initial : {0u, 1u, 0xFFFFFFFFu, 0x12345678u})
        for (const std::size_t size : sizes)
            for (const std::size_t offset : {0, 1, 5}) {
                SCOPED_TRACE("size " + std::to_string(size) + " at " + std::to_string(offset) + " from " +
                             std::to_string(initial));
                std::uint32_t expected = 0, actual = 0;
                ASSERT_EQ(library(&expected, data.data() + offset, size, initial, nullptr), 1);
                ASSERT_EQ(libfmapi_checksum_calculate_weak_crc32(&actual, data.data() + offset, size, initial, nullptr),
                          1);
                EXPECT_EQ(actual, expected);
            }
}

TEST(BlockChecksum, RefusalsAreTheLibrarys)
{
    std::uint32_t checksum = 0;
    const std::uint8_t byte = 0;
    libpff_error_t* error = nullptr;
    EXPECT_EQ(libfmapi_checksum_calculate_weak_crc32(nullptr, &byte, 1, 0, &error), -1);
    EXPECT_NE(error, nullptr);
    // Freeing also sets the pointer back to null, so the next check for an error can't be met by
    // this one.
    libpff_error_free(&error);
    EXPECT_EQ(libfmapi_checksum_calculate_weak_crc32(&checksum, nullptr, 1, 0, &error), -1);
    EXPECT_NE(error, nullptr);
    libpff_error_free(&error);
}
