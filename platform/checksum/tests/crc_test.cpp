// The PST CRC at every length and start: runs of 256 bytes and more take a
// carry-less multiply path on machines that have one, the rest and the tail
// the table; both must give what the bit-by-bit definition gives.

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
            for (std::uint32_t initial : {0u, 0xFFFFFFFFu, static_cast<std::uint32_t>(random())})
                ASSERT_EQ(checksum::computeCrc(run, initial), crcByBits(run, initial))
                    << "start " << start << " length " << n << " initial " << initial;
        }
    }
    // All zeros and all ones, where a folding slip would cancel out least.
    for (std::byte fill : {std::byte{0x00}, std::byte{0xFF}}) {
        const Bytes same(8176, fill);
        EXPECT_EQ(checksum::computeCrc(same), crcByBits(same, 0));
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
