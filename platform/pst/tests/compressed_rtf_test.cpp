#include "platform/checksum/crc.h"
#include "platform/pst/messaging/compressed_rtf.h"
#include "platform/pst/tests/rtf_decompressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace pst;
using messaging_test::decompressRtf;
using pst::messaging::compressRtf;

namespace {

Bytes bytesOf(const std::string& s)
{
    Bytes b;
    for (char c : s)
        b.push_back(static_cast<std::byte>(c));
    return b;
}

Bytes fromHex(const std::string& hexText)
{
    Bytes b;
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 3)
        b.push_back(static_cast<std::byte>(std::stoi(hexText.substr(i, 2), nullptr, 16)));
    return b;
}

}  // namespace

// Known answers from the worked examples of [MS-OXRTFCP] section 4 (a plain
// run, and a reference that reads the bytes it is writing): the reader the
// round trips below rely on reads the standard's own bytes.
TEST(CompressedRtf, DecompressesTheStandardsExamples)
{
    struct Case {
        const char* compressed;
        const char* rtf;
    } cases[] = {
        {"2d 00 00 00 2b 00 00 00 4c 5a 46 75 f1 c5 c7 a7 03 00 0a 00 72 63 70 67 31 32 35 42 32 0a f3 20 68 "
         "65 6c 09 00 20 62 77 05 b0 6c 64 7d 0a 80 0f a0 ",
         "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
        {"1a 00 00 00 1c 00 00 00 4c 5a 46 75 e2 d4 4b 51 41 00 04 20 57 58 59 5a 0d 6e 7d 01 0e b0 ",
         "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(decompressRtf(fromHex(c.compressed)), bytesOf(c.rtf));
    }
}

TEST(CompressedRtf, RoundTripsTextOfEveryShape)
{
    std::mt19937 rng(7);
    std::string random(20000, '\0');
    for (char& ch : random)
        ch = static_cast<char>(rng() & 0xff);
    std::string repetitive;
    for (int i = 0; i < 3000; ++i)
        repetitive += "{\\pard\\plain\\f0\\fs20 line " + std::to_string(i % 17) + "\\par}\r\n";
    const std::string cases[] = {
        "",
        "x",
        "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n",
        std::string(5000, 'a'),  // one long self-overlapping run
        repetitive,              // wraps the 4,096-byte dictionary many times
        random,                  // nothing to match: literals only
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        Bytes packed = compressRtf(bytesOf(text));
        EXPECT_EQ(decompressRtf(packed), bytesOf(text));
        ByteReader header(packed);
        EXPECT_EQ(header.u32(), packed.size() - 4);  // COMPSIZE counts the rest of the header
        EXPECT_EQ(header.u32(), text.size());
    }
    EXPECT_LT(compressRtf(bytesOf(repetitive)).size(), repetitive.size() / 4);
}

TEST(PstCrc, MatchesThePstVariantNotZlibs)
{
    // Table CRC-32 started at 0 without final inversion: "123456789" gives
    // 0x2DFD2D88 here (zlib, which inverts, gives 0xCBF43926).
    EXPECT_EQ(checksum::computeCrc(bytesOf("123456789")), 0x2DFD2D88u);
}
