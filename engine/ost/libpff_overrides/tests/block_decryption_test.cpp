// The engine's block decryption gives libpff's own answers: for each
// encryption type (none, compressible, high, and types the library refuses),
// sizes around the vector widths the substitution works in, several keys and
// starts, the return value and the bytes equal those of the library's own
// function, and the library's refusals stay the library's, error text and all.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

extern "C" ssize_t libpff_encryption_decrypt(std::uint8_t encryption_type, std::uint32_t key, std::uint8_t* data,
                                             std::size_t size, libpff_error_t** error);

namespace {

using DecryptFunction = decltype(&libpff_encryption_decrypt);

constexpr std::uint8_t kNone = LIBPFF_ENCRYPTION_TYPE_NONE;
constexpr std::uint8_t kCompressible = LIBPFF_ENCRYPTION_TYPE_COMPRESSIBLE;
constexpr std::uint8_t kHigh = LIBPFF_ENCRYPTION_TYPE_HIGH;

DecryptFunction libraryDecrypt()
{
    return engine::libraryDefinition<DecryptFunction>("libpff_encryption_decrypt");
}

std::string textOf(libpff_error_t* error)
{
    std::array<char, 1024> text{};
    if (error)
        libpff_error_sprint(error, text.data(), text.size());
    return text.data();
}

}  // namespace

TEST(BlockDecryption, SameAnswersAsTheLibrary)
{
    ASSERT_TRUE(engine::checkedLibpffRelease()) << "libpff " << libpff_get_version();
    const DecryptFunction library = libraryDecrypt();
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library, &libpff_encryption_decrypt);
    std::mt19937 random(9);
    std::vector<std::uint8_t> data(8176 + 8);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(random());
    // Every byte value in one run too, so that the whole table is compared.
    for (std::size_t i = 0; i < 256; ++i)
        data[2000 + i] = static_cast<std::uint8_t>(i);
    const std::size_t sizes[] = {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 1000, 2300, 8176};
    for (const std::uint8_t type : {kNone, kCompressible, kHigh, std::uint8_t{3}, std::uint8_t{0xFF}})
        for (const std::uint32_t key : {0u, 1u, 0x12345678u, 0xFFFFFFFFu})
            for (const std::size_t size : sizes)
                for (const std::size_t offset : {0, 1, 5}) {
                    SCOPED_TRACE("type " + std::to_string(type) + " key " + std::to_string(key) + " size " +
                                 std::to_string(size) + " at " + std::to_string(offset));
                    std::vector<std::uint8_t> expected = data, actual = data;
                    libpff_error_t* expectedError = nullptr;
                    libpff_error_t* actualError = nullptr;
                    const ssize_t expectedCount = library(type, key, expected.data() + offset, size, &expectedError);
                    const ssize_t actualCount = libpff_encryption_decrypt(type, key, actual.data() + offset, size,
                                                                          &actualError);
                    EXPECT_EQ(actualCount, expectedCount);
                    EXPECT_EQ(actualCount, type <= kHigh ? static_cast<ssize_t>(size) : -1);
                    EXPECT_EQ(textOf(actualError), textOf(expectedError));
                    ASSERT_EQ(actual, expected);  // and nothing outside the run touched
                    libpff_error_free(&expectedError);
                    libpff_error_free(&actualError);
                }
}

TEST(BlockDecryption, RefusalsAreTheLibrarys)
{
    const DecryptFunction library = libraryDecrypt();
    ASSERT_NE(library, nullptr);
    std::uint8_t byte = 0x41;
    const std::size_t tooLarge = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max()) + 1;
    for (const std::uint8_t type : {kNone, kCompressible, kHigh}) {
        SCOPED_TRACE(type);
        for (const auto& [data, size] : {std::pair<std::uint8_t*, std::size_t>{nullptr, 1}, {&byte, tooLarge}}) {
            libpff_error_t* expectedError = nullptr;
            libpff_error_t* actualError = nullptr;
            EXPECT_EQ(library(type, 0, data, size, &expectedError), -1);
            EXPECT_EQ(libpff_encryption_decrypt(type, 0, data, size, &actualError), -1);
            EXPECT_NE(actualError, nullptr);
            EXPECT_EQ(textOf(actualError), textOf(expectedError));
            libpff_error_free(&expectedError);
            libpff_error_free(&actualError);
        }
        // Without an error to fill.
        EXPECT_EQ(libpff_encryption_decrypt(type, 0, nullptr, 1, nullptr), -1);
    }
    EXPECT_EQ(byte, 0x41);
}
