#include "platform/pst/messaging/compressed_rtf.h"

#include "platform/pst/ndb/crc.h"

#include <array>
#include <cstring>

namespace pst::messaging {

namespace {

constexpr std::uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kDictionarySize = 4096;
constexpr std::size_t kMinMatch = 2;
constexpr std::size_t kMaxMatch = 17;

// The dictionary's initial content ([MS-OXRTFCP] 2.1.2.1).
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);

using Dictionary = std::array<std::uint8_t, kDictionarySize>;

Dictionary initialDictionary()
{
    Dictionary dict{};
    std::memcpy(dict.data(), kInitialDictionary.data(), kInitialDictionary.size());
    return dict;
}

// Finds the longest match for input[pos..] in the dictionary. Candidates come
// from hash chains over byte pairs; a match may run into the bytes it is
// itself writing, exactly as the decompressor copies them one by one.
class MatchFinder {
public:
    explicit MatchFinder(const Dictionary& dict) : m_dict(dict)
    {
        m_head.fill(kNone);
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
        for (std::uint16_t cand = m_head[pairKey(in[0], in[1])]; cand != kNone && steps < kMaxChain;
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

    void insert(std::size_t p)
    {
        std::size_t key = pairKey(m_dict[p], m_dict[(p + 1) % kDictionarySize]);
        m_prev[p] = m_head[key];
        m_head[key] = static_cast<std::uint16_t>(p);
    }

    const Dictionary& m_dict;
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
    header.u32(ndb::computeCrc(contents));
    std::memcpy(result.data(), header.data().data(), kHeaderSize);
    return result;
}

Bytes decompressRtf(ByteSpan compressed)
{
    ByteReader header(compressed, "compressed RTF header");
    const std::uint32_t compSize = header.u32();
    const std::uint32_t rawSize = header.u32();
    const std::uint32_t compType = header.u32();
    const std::uint32_t crc = header.u32();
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
    if (const std::uint32_t actual = ndb::computeCrc(contents); actual != crc)
        throw Error::corrupt("compressed RTF: CRC " + hex(actual) + " differs from the header's " + hex(crc));

    Dictionary dict = initialDictionary();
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
            if (!(control & (1u << bit))) {
                if (pos >= end)
                    throw Error::corrupt("compressed RTF: ends inside a run, without an end marker");
                put(p[pos++]);
                continue;
            }
            if (pos + 2 > end)
                throw Error::corrupt("compressed RTF: a reference is cut off at " + hex(pos));
            std::uint16_t ref = static_cast<std::uint16_t>((p[pos] << 8) | p[pos + 1]);
            pos += 2;
            std::size_t offset = ref >> 4;
            std::size_t length = (ref & 0x0f) + kMinMatch;
            if (offset == writePos) {
                if (out.size() != rawSize)
                    throw Error::corrupt("compressed RTF: ends after " + hex(out.size()) + " of " + hex(rawSize) +
                                         " bytes");
                return out;
            }
            for (std::size_t i = 0; i < length; ++i)
                put(dict[(offset + i) % kDictionarySize]);
        }
    }
    throw Error::corrupt("compressed RTF: no end marker");
}

}  // namespace pst::messaging
