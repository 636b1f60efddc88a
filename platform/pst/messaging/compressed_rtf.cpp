#include "platform/pst/messaging/compressed_rtf.h"

#include "platform/checksum/crc.h"
#include "platform/pst/messaging/compressed_rtf_format.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace pst::messaging {

namespace {

using namespace rtf;

// Finds the longest match for input[pos..] in the dictionary. Candidates come
// from hash chains over byte pairs; a match may run into the bytes it is
// itself writing, exactly as the decompressor copies them one by one.
class MatchFinder {
public:
    explicit MatchFinder(const Dictionary& dict) : m_dict(dict)
    {
        m_prev.fill(kNone);
        for (std::size_t p = 0; p + 1 < kInitialDictionary.size(); ++p)
            insert(p);
    }

    // Call after the byte at dictionary position p has been written.
    void written(std::size_t p) { insert((p + kDictionarySize - 1) % kDictionarySize); }

    std::size_t longest(const std::uint8_t* in, std::size_t avail, std::size_t writePos, std::size_t* offset) const
    {
        std::size_t limit = std::min(avail, kMaxMatch);
        if (limit < kMinMatch)
            return 0;
        std::size_t best = 0;
        std::size_t lastAge = 0;
        int steps = 0;
        for (std::uint16_t cand = head(pairKey(in[0], in[1])); cand != kNone && steps < kMaxChain;
             cand = m_prev[cand], ++steps) {
            std::size_t age = (writePos + kDictionarySize - cand) % kDictionarySize;
            if (age == 0 || age <= lastAge)
                break;  // the chain wrapped onto overwritten positions
            lastAge = age;
            std::size_t n = 0;
            while (n < limit && byteAt(cand, n, in, writePos) == in[n])
                ++n;
            if (n > best) {
                best = n;
                *offset = cand;
                if (n == limit)
                    break;
            }
        }
        return best >= kMinMatch ? best : 0;
    }

private:
    static constexpr std::uint16_t kNone = 0xffff;
    static constexpr int kMaxChain = 256;

    static std::size_t pairKey(std::uint8_t a, std::uint8_t b) { return (std::size_t(a) << 8) | b; }

    // The byte the decompressor will read at cand + n while copying this match.
    std::uint8_t byteAt(std::size_t cand, std::size_t n, const std::uint8_t* in, std::size_t writePos) const
    {
        std::size_t q = (cand + n) % kDictionarySize;
        std::size_t sinceWrite = (q + kDictionarySize - writePos) % kDictionarySize;
        return sinceWrite < n ? in[sinceWrite] : m_dict[q];
    }

    std::uint16_t head(std::size_t key) const { return (m_hasHead[key / 64] >> (key % 64)) & 1 ? m_head[key] : kNone; }

    void insert(std::size_t p)
    {
        std::size_t key = pairKey(m_dict[p], m_dict[(p + 1) % kDictionarySize]);
        m_prev[p] = head(key);
        m_head[key] = static_cast<std::uint16_t>(p);
        m_hasHead[key / 64] |= std::uint64_t{1} << (key % 64);
    }

    const Dictionary& m_dict;
    // A body of a few KiB uses a few hundred of the 65,536 pairs: a bit per
    // pair says which heads are set, so that the heads are not all cleared
    // (128 KiB) for each body compressed.
    std::array<std::uint64_t, 65536 / 64> m_hasHead{};
    std::array<std::uint16_t, 65536> m_head;
    std::array<std::uint16_t, kDictionarySize> m_prev;
};

}  // namespace

Bytes compressRtf(ByteSpan rtf)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(rtf.data());
    const std::size_t size = rtf.size();
    Dictionary dict = initialDictionary();
    MatchFinder finder(dict);
    std::size_t writePos = kInitialDictionary.size();

    ByteWriter out(kHeaderSize + size + size / 8 + 16);
    out.zeros(kHeaderSize);

    std::size_t pos = 0;
    bool ended = false;
    while (!ended) {
        std::size_t controlAt = out.size();
        out.u8(0);
        std::uint8_t control = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (pos >= size) {
                // End marker: a reference to the write position itself.
                control |= static_cast<std::uint8_t>(1u << bit);
                std::uint16_t ref = static_cast<std::uint16_t>(writePos << 4);
                out.u8(static_cast<std::uint8_t>(ref >> 8));
                out.u8(static_cast<std::uint8_t>(ref & 0xff));
                ended = true;
                break;
            }
            std::size_t offset = 0;
            std::size_t length = finder.longest(in + pos, size - pos, writePos, &offset);
            if (length) {
                control |= static_cast<std::uint8_t>(1u << bit);
                std::uint16_t ref = static_cast<std::uint16_t>((offset << 4) | (length - kMinMatch));
                out.u8(static_cast<std::uint8_t>(ref >> 8));
                out.u8(static_cast<std::uint8_t>(ref & 0xff));
            } else {
                length = 1;
                out.u8(in[pos]);
            }
            for (std::size_t i = 0; i < length; ++i) {
                dict[writePos] = in[pos + i];
                finder.written(writePos);
                writePos = (writePos + 1) % kDictionarySize;
            }
            pos += length;
        }
        out.patchU8(controlAt, control);
    }

    Bytes result = out.take();
    ByteSpan contents(result.data() + kHeaderSize, result.size() - kHeaderSize);
    ByteWriter header;
    header.u32(static_cast<std::uint32_t>(contents.size() + 12));
    header.u32(static_cast<std::uint32_t>(size));
    header.u32(kCompressed);
    header.u32(checksum::computeCrc(contents));
    std::memcpy(result.data(), header.data().data(), kHeaderSize);
    return result;
}

}  // namespace pst::messaging
