// The PST CRC at every length and start, by every kernel the machine has:
// the carry-less multiply kernels fold runs of 16 bytes and more, in one lane
// below 64 bytes, four lanes from 64 and sixteen from 256 (AVX-512), and the
// last 1 to 15 bytes into the lane before them; the table takes shorter runs.
// Each must give what the bit-by-bit definition gives.

#include "platform/checksum/crc.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

using ByteSpan = std::span<const std::byte>;
using Bytes = std::vector<std::byte>;

namespace {

// MS-PST 5.3 bit by bit: reflected polynomial 0xEDB88320, no inversion.
std::uint32_t crcByBits(ByteSpan data, std::uint32_t crc)
{
    for (std::byte b : data) {
        crc ^= std::to_integer<std::uint32_t>(b);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

constexpr checksum::CrcKernel kKernels[] = {checksum::CrcKernel::Table, checksum::CrcKernel::Clmul128,
                                            checksum::CrcKernel::Clmul256, checksum::CrcKernel::Clmul512};

const char* nameOf(checksum::CrcKernel kernel)
{
    switch (kernel) {
    case checksum::CrcKernel::Table:
        return "table";
    case checksum::CrcKernel::Clmul128:
        return "clmul128";
    case checksum::CrcKernel::Clmul256:
        return "clmul256";
    case checksum::CrcKernel::Clmul512:
        return "clmul512";
    }
    return "?";
}

}  // namespace

TEST(PstCrc, EveryLengthAndStartMatchesTheBitwiseDefinition)
{
    std::mt19937 random(7);
    Bytes data(8176 + 64);
    for (std::byte& b : data)
        b = static_cast<std::byte>(random());
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (std::size_t n : {511u, 512u, 513u, 4096u, 8175u, 8176u})
        lengths.push_back(n);
    for (std::size_t start : {0u, 1u, 7u, 15u, 16u, 63u}) {
        for (std::size_t n : lengths) {
            const ByteSpan run = ByteSpan(data).subspan(start, n);
            for (std::uint32_t initial : {0u, 0xFFFFFFFFu, static_cast<std::uint32_t>(random())}) {
                const std::uint32_t expected = crcByBits(run, initial);
                ASSERT_EQ(checksum::computeCrc(run, initial), expected)
                    << "start " << start << " length " << n << " initial " << initial;
                for (checksum::CrcKernel kernel : kKernels) {
                    if (checksum::crcKernelAvailable(kernel)) {
                        ASSERT_EQ(checksum::computeCrcBy(kernel, run, initial), expected)
                            << nameOf(kernel) << " start " << start << " length " << n << " initial " << initial;
                    }
                }
            }
        }
    }
    // All zeros and all ones, where a folding slip would cancel out least.
    for (std::byte fill : {std::byte{0x00}, std::byte{0xFF}}) {
        const Bytes same(8176, fill);
        EXPECT_EQ(checksum::computeCrc(same), crcByBits(same, 0));
        for (checksum::CrcKernel kernel : kKernels) {
            if (checksum::crcKernelAvailable(kernel)) {
                EXPECT_EQ(checksum::computeCrcBy(kernel, same), crcByBits(same, 0)) << nameOf(kernel);
            }
        }
    }
}

// A CRC taken in pieces equals the CRC taken whole, whichever path each piece takes.
TEST(PstCrc, ContinuesAcrossPieces)
{
    Bytes data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::byte>(i * 29 + 3);
    const std::uint32_t whole = checksum::computeCrc(data);
    for (std::size_t cut : {1u, 63u, 64u, 100u, 936u}) {
        const ByteSpan all(data);
        EXPECT_EQ(checksum::computeCrc(all.subspan(cut), checksum::computeCrc(all.first(cut))), whole) << cut;
    }
}
