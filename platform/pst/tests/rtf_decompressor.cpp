/*
 * Turns a compressed RTF stream back into plain bytes and throws on input that does not add up.
 * The header is read first and its sizes checked; a stored body is then copied out, while a
 * compressed one must match its CRC before decoding starts. Decoding fills the output and a
 * circular dictionary in step, and succeeds only at an end marker met with exactly RAWSIZE bytes
 * written.
 */
#include "platform/pst/tests/rtf_decompressor.h"

#include "platform/checksum/crc.h"
#include "platform/pst/messaging/compressed_rtf_format.h"
#include "platform/pst/store_error.h"

namespace messaging_test {

using namespace pst;
using namespace pst::messaging::rtf;

Bytes decompressRtf(ByteSpan compressed)
{
    ByteReader header(compressed, "compressed RTF header");
    const std::uint32_t compSize = header.u32();
    const std::uint32_t rawSize = header.u32();
    const std::uint32_t compType = header.u32();
    const std::uint32_t crc = header.u32();
    // COMPSIZE also counts the three header fields after it, 12 bytes; testing that first keeps
    // the subtraction from wrapping. A COMPSIZE of 30 leaves 18 bytes of contents.
    if (compSize < 12 || compSize - 12 > compressed.size() - kHeaderSize)
        throw Error::corrupt("compressed RTF: COMPSIZE " + hex(compSize) + " does not fit the " +
                             hex(compressed.size()) + " bytes given");
    ByteSpan contents = compressed.subspan(kHeaderSize, compSize - 12);

    if (compType == kUncompressed) {
        if (rawSize > contents.size())
            throw Error::corrupt("compressed RTF: RAWSIZE " + hex(rawSize) + " exceeds the stored data");
        return Bytes(contents.begin(), contents.begin() + rawSize);
    }
    if (compType != kCompressed)
        throw Error::corrupt("compressed RTF: unknown COMPTYPE " + hex(compType));
    if (const std::uint32_t actual = checksum::computeCrc(contents); actual != crc)
        throw Error::corrupt("compressed RTF: CRC " + hex(actual) + " differs from the header's " + hex(crc));

    Dictionary dict = initialDictionary();
    // Output continues right after the preset text, so even the first reference can point into
    // that text.
    std::size_t writePos = kInitialDictionary.size();
    Bytes out;
    out.reserve(rawSize);
    const auto* p = reinterpret_cast<const std::uint8_t*>(contents.data());
    std::size_t pos = 0;
    const std::size_t end = contents.size();
    auto put = [&](std::uint8_t b) {
        if (out.size() >= rawSize)
            throw Error::corrupt("compressed RTF: data runs past RAWSIZE " + hex(rawSize));
        out.push_back(static_cast<std::byte>(b));
        dict[writePos] = b;
        writePos = (writePos + 1) % kDictionarySize;
    };
    while (pos < end) {
        std::uint8_t control = p[pos++];
        for (int bit = 0; bit < 8; ++bit) {
            // Control bits are taken from the lowest up: clear means one literal byte, set a
            // two-byte reference.
            if (!(control & (1u << bit))) {
                if (pos >= end)
                    throw Error::corrupt("compressed RTF: ends inside a run, without an end marker");
                put(p[pos++]);
                continue;
            }
            if (pos + 2 > end)
                throw Error::corrupt("compressed RTF: a reference is cut off at " + hex(pos));
            // High byte first: 0x12 0x34 gives offset 0x123 and length 4 + kMinMatch.
            std::uint16_t ref = static_cast<std::uint16_t>((p[pos] << 8) | p[pos + 1]);
            pos += 2;
            std::size_t offset = ref >> 4;
            std::size_t length = (ref & 0x0f) + kMinMatch;
            // A reference to the write position itself is the end marker; its length bits are
            // ignored.
            if (offset == writePos) {
                if (out.size() != rawSize)
                    throw Error::corrupt("compressed RTF: ends after " + hex(out.size()) + " of " + hex(rawSize) +
                                         " bytes");
                return out;
            }
            // Copied byte by byte because a run may read what it has just written: an offset one
            // behind the write position repeats the last byte.
            for (std::size_t i = 0; i < length; ++i)
                put(dict[(offset + i) % kDictionarySize]);
        }
    }
    throw Error::corrupt("compressed RTF: no end marker");
}

}  // namespace messaging_test
