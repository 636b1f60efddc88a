// The node database's building blocks: block encodings, the header round
// trip, and allocation: map pages at their intervals, freed space held back
// until the commit.

#include "platform/pst/ndb/allocation_map.h"
#include "platform/pst/ndb/encoding.h"
#include "platform/pst/ndb/first_at_least_index.h"
#include "platform/pst/ndb/header.h"
#include "platform/pst/ndb/page_trailer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace pst;
using namespace pst::ndb;

TEST(Encoding, EveryMethodDecodesWhatItEncodes)
{
    Bytes plain(600);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::byte>(i * 7);
    for (CryptMethod m : {CryptMethod::None, CryptMethod::Permute, CryptMethod::Cyclic}) {
        SCOPED_TRACE(static_cast<int>(m));
        for (std::uint64_t bid : {0x4ull, 0x12345678ABCDull}) {
            Bytes data = plain;
            encodeData(m, bid, data);
            EXPECT_EQ(data == plain, m == CryptMethod::None);
            decodeData(m, bid, data);
            EXPECT_EQ(data, plain);
        }
    }
    // The cyclic key is the BID: another BID gives other bytes.
    Bytes a = plain, b = plain;
    encodeData(CryptMethod::Cyclic, 0x4, a);
    encodeData(CryptMethod::Cyclic, 0x8, b);
    EXPECT_NE(a, b);
}

// Runs of 32 bytes and more take a vector path on machines that have one
// (AVX2: 32 bytes a step, the last step overlapping the one before; AVX-512
// VBMI: 64 a step): every byte of a block, at any length and start, must come
// out as the table gives it, a byte alone (MS-PST 5.1: 0x00 becomes 0x41, 0x7F
// 0xCD, 0x80 0xE2, 0xFF 0x3D).
TEST(Encoding, PermuteOfLongRunsMatchesTheTableByteByByte)
{
    for (const auto& [plain, permuted] : {std::pair{0x00, 0x41}, {0x7F, 0xCD}, {0x80, 0xE2}, {0xFF, 0x3D}}) {
        Bytes one{static_cast<std::byte>(plain)};
        encodeData(CryptMethod::Permute, 0, one);
        EXPECT_EQ(one[0], static_cast<std::byte>(permuted)) << plain;
    }
    Bytes block(8176 + 70);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::byte>(i * 37 + i / 256);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 200; ++length)
        lengths.push_back(length);
    for (std::size_t length : {255u, 256u, 257u, 8175u, 8176u})
        lengths.push_back(length);
    for (std::size_t start : {0u, 1u, 31u, 63u}) {
        for (std::size_t length : lengths) {
            SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
            Bytes run(block.begin() + static_cast<std::ptrdiff_t>(start),
                      block.begin() + static_cast<std::ptrdiff_t>(start + length));
            Bytes expected = run;
            for (std::byte& b : expected)
                encodeData(CryptMethod::Permute, 0, std::span(&b, 1));
            encodeData(CryptMethod::Permute, 0, run);
            ASSERT_EQ(run, expected);
            decodeData(CryptMethod::Permute, 0, run);
            ASSERT_EQ(run, Bytes(block.begin() + static_cast<std::ptrdiff_t>(start),
                                 block.begin() + static_cast<std::ptrdiff_t>(start + length)));
        }
    }
}

// Encoding while copying into another buffer gives the bytes encoding in
// place gives, and leaves the source as it was.
TEST(Encoding, CopyingEncodeMatchesInPlace)
{
    Bytes plain(8176 + 64);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::byte>(i * 53 + i / 256);
    for (CryptMethod m : {CryptMethod::None, CryptMethod::Permute, CryptMethod::Cyclic}) {
        for (std::size_t start : {0u, 5u}) {
            for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 95u, 130u, 8175u, 8176u}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(m)) + " " + std::to_string(start) + "+" +
                             std::to_string(length));
                const ByteSpan from = ByteSpan(plain).subspan(start, length);
                Bytes inPlace(from.begin(), from.end());
                encodeData(m, 0x1234, inPlace);
                Bytes copied(length + 3, std::byte{0xEE});
                encodeData(m, 0x1234, from, std::span(copied).first(length));
                EXPECT_EQ(Bytes(copied.begin(), copied.begin() + static_cast<std::ptrdiff_t>(length)), inPlace);
                EXPECT_EQ(copied.back(), std::byte{0xEE});  // nothing written past the end
                for (std::size_t i = 0; i < length; ++i)    // the source as it was
                    ASSERT_EQ(from[i], static_cast<std::byte>((start + i) * 53 + (start + i) / 256)) << i;
            }
        }
    }
}

TEST(Header, RoundTripKeepsFieldsAndReservedBytes)
{
    Header h = Header::newUnicode();
    h.raw[16] = std::byte{0xAB};  // dwReserved1: Outlook's own data, kept as read
    h.root.fileEof = 0x42400;
    h.root.amapLast = 0x4400;
    h.root.amapFree = 0x1234;
    h.root.nbt = {BlockId{0x21}, 0x8400};
    h.root.bbt = {BlockId{0x22}, 0x8600};
    h.root.amapValid = kAMapValid;
    h.nextBlockBid = 0x1000;
    h.unique = 77;
    h.nidHighWater[4] = 0x10005;
    Header back = Header::decode(h.encode());
    EXPECT_TRUE(back.partialCrcValid);
    EXPECT_TRUE(back.fullCrcValid);
    EXPECT_EQ(back.root, h.root);
    EXPECT_EQ(back.nidHighWater, h.nidHighWater);
    EXPECT_EQ(back.nextBlockBid, 0x1000u);
    EXPECT_EQ(back.unique, 77u);
    EXPECT_EQ(back.raw[16], std::byte{0xAB});
    EXPECT_EQ(back.raw[513], std::byte{1});  // bCryptMethod permute

    Bytes damaged = h.encode();
    damaged[300] ^= std::byte{1};
    EXPECT_FALSE(Header::decode(damaged).partialCrcValid);
    damaged = h.encode();
    damaged[10] = std::byte{36};  // wVer of a 4K-page OST
    EXPECT_THROW(Header::decode(damaged), Error);
}

TEST(AllocationMap, MapPagesSitAtTheirIntervals)
{
    AllocationMap map(8193);
    std::map<std::uint64_t, std::uint8_t> types;
    for (const auto& [offset, page] : map.takeDirtyPages(true)) {
        EXPECT_EQ(pageProblem(page, Format::Unicode, static_cast<PageType>(page[kPageSize - 16]), offset), "");
        types[offset] = std::to_integer<std::uint8_t>(page[kPageSize - 16]);
    }
    struct Want {
        std::uint64_t offset;
        int type;  // 0: no page there
    } wants[] = {
        {sectionOffset(0), 0x84},       {sectionOffset(0) + 512, 0x83},    {sectionOffset(1) + 512, 0},
        {sectionOffset(8) + 512, 0x83}, {sectionOffset(127) + 1024, 0},    {sectionOffset(128) + 1024, 0x82},
        {sectionOffset(129) + 1024, 0}, {sectionOffset(624) + 1024, 0x82}, {sectionOffset(8192) + 1024, 0x85},
        {sectionOffset(8192), 0x84},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(hex(w.offset));
        auto it = types.find(w.offset);
        EXPECT_EQ(it == types.end() ? 0 : it->second, w.type);
    }
    EXPECT_EQ(sectionOffset(8192) + 1024, 0x7C004800u);  // the first FPMap, past 2 GiB
}

TEST(AllocationMap, AllocatesAroundMapPagesAndHoldsFreedSpaceBack)
{
    AllocationMap map(1);
    std::uint64_t freeAtStart = map.freeBytes();
    EXPECT_EQ(freeAtStart, kSectionSize - 1024);  // the AMap and PMap pages of section 0
    std::set<std::uint64_t> offsets;
    for (int i = 0; i < 40; ++i) {
        std::uint64_t at = map.allocate(8192, false);
        EXPECT_TRUE(offsets.insert(at).second);
        std::uint64_t section = (at - kFirstAMapOffset) / kSectionSize;
        EXPECT_GE(at, sectionOffset(section) + (sectionHasPMap(section) ? 1024 : 512));
        EXPECT_LE(at + 8192, sectionOffset(section + 1));  // never across a section
    }
    EXPECT_GT(map.sectionCount(), 1u);  // grew by whole sections
    std::uint64_t page = map.allocate(512, true);
    EXPECT_EQ(page % 512, 0u);

    std::uint64_t first = *offsets.begin();
    map.free(first, 8192);
    EXPECT_NE(map.allocate(8192, false), first);  // not within the transaction that freed it
    map.releaseFreed();
    map.rewind();
    EXPECT_EQ(map.allocate(8192, false), first);
}

// In a map with holes of every size, each allocation takes the first free run
// that fits, found slot by slot in the bitmaps (pages at 512-byte slots only).
TEST(AllocationMap, TakesTheFirstRunThatFits)
{
    auto firstFit = [](const AllocationMap& map, std::size_t bytes, bool page) -> std::uint64_t {
        const std::size_t slots = (bytes + kBlockAlign - 1) / kBlockAlign, step = page ? kPageSize / kBlockAlign : 1;
        for (std::uint64_t s = 0; s < map.sectionCount(); ++s) {
            const AllocationMap::Bitmap bits = map.storedBitmap(s);
            auto used = [&](std::size_t slot) { return (bits[slot / 8] >> (7 - slot % 8)) & 1; };
            for (std::size_t first = 0; first + slots <= kSlotsPerSection; first += step) {
                std::size_t n = 0;
                while (n < slots && !used(first + n))
                    ++n;
                if (n == slots)
                    return sectionOffset(s) + first * kBlockAlign;
            }
        }
        return 0;  // the map grows
    };
    AllocationMap map(3);
    std::vector<std::pair<std::uint64_t, std::size_t>> taken;
    for (std::size_t i = 0; i < 120; ++i) {
        const std::size_t bytes = 64 * (1 + (i * 37) % 150);
        taken.emplace_back(map.allocate(bytes, false), bytes);
    }
    for (std::size_t i = 0; i < taken.size(); i += 3)
        map.free(taken[i].first, taken[i].second);
    map.releaseFreed();
    for (std::size_t i = 0; i < 60; ++i) {
        const bool page = i % 4 == 3;
        const std::size_t bytes = page ? kPageSize : 64 * (1 + (i * 53) % 140);
        SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(bytes));
        const std::uint64_t expected = firstFit(map, bytes, page);
        map.rewind();
        const std::uint64_t at = map.allocate(bytes, page);
        if (expected != 0)
            ASSERT_EQ(at, expected);
        else
            ASSERT_GE(at, sectionOffset(map.sectionCount() - 1));
    }
}

// A store written folder after folder lies over sections full but for holes
// too small for what is asked, and each transaction searches from the first
// section again: finding space must cost the same however many such sections
// come before the one it lands in, and no more than one section's bitmap,
// read a word at a time, even where that section starts with such holes.
TEST(AllocationMap, FindingSpaceCostsTheSameWhateverTheSectionsBeforeIt)
{
    // Search steps per allocation over the commits after the first two, with
    // `full` sections of 128-byte holes (two slots free in every six) before
    // one holed so in its first half.
    auto stepsPerAllocation = [](std::uint64_t full) {
        AllocationMap map(full + 1);
        for (std::uint64_t s = 0; s <= full; ++s) {
            const std::size_t end = s < full ? kSlotsPerSection : kSlotsPerSection / 2;
            for (std::size_t slot = sectionHasPMap(s) ? 16 : 8; slot + 6 <= end; slot += 6)
                EXPECT_TRUE(map.markUsed(sectionOffset(s) + slot * kBlockAlign, 4 * kBlockAlign));
        }
        std::vector<std::pair<std::uint64_t, std::size_t>> previous;
        std::uint64_t stepsBefore = 0;
        std::size_t allocations = 0;
        for (int commit = 0; commit < 12; ++commit) {
            if (commit == 2) {
                stepsBefore = map.searchSteps();
                allocations = 0;
            }
            map.rewind();
            std::vector<std::pair<std::uint64_t, std::size_t>> taken;
            for (int i = 0; i < 4; ++i) {
                taken.emplace_back(map.allocate(kPageSize, true), kPageSize);
                taken.emplace_back(map.allocate(576, false), 576);
                allocations += 2;
            }
            // The versions these replace.
            for (const auto& [offset, bytes] : previous)
                map.free(offset, bytes);
            map.releaseFreed();
            previous = taken;
        }
        EXPECT_EQ(map.sectionCount(), full + 1);  // the holed section had room for all
        return static_cast<double>(map.searchSteps() - stepsBefore) / static_cast<double>(allocations);
    };
    const double few = stepsPerAllocation(8), many = stepsPerAllocation(40);
    EXPECT_EQ(many, few);
    EXPECT_LE(few, 1 + kAMapBytes / 8.0);
}

// The index the allocation map skips refused sections with: the first
// position at or after a start whose value reaches a limit, as a look at
// each finds it, across the sizes where its tree grows.
TEST(FirstAtLeastIndex, FindsWhatALookAtEachFinds)
{
    FirstAtLeastIndex index;
    std::vector<std::uint16_t> values;
    for (std::size_t n = 1; n <= 70; ++n) {
        const auto v = static_cast<std::uint16_t>((n * 7919) % 13);
        index.push_back(v);
        values.push_back(v);
        if (n % 5 == 0) {
            index.set(n / 2, 20);
            values[n / 2] = 20;
        }
        for (std::size_t from = 0; from <= n; ++from)
            for (std::uint16_t limit = 1; limit <= 21; limit += 2) {
                std::size_t want = from;
                while (want < n && values[want] < limit)
                    ++want;
                ASSERT_EQ(index.firstAtLeast(from, limit), want) << n << " from " << from << " limit " << limit;
            }
    }
}

// The FMap byte and the free count of a section read its bitmap a byte or a
// word at a time; runs that start or end inside a byte, cross bytes, or pass
// the 255 the FMap holds must come out as a slot-by-slot count has them.
TEST(AllocationMap, FreeRunsAndCountsMatchASlotBySlotCount)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> freeRuns;  // first slot, count; the rest is taken
    };
    std::vector<Case> cases = {
        {"all free", {{8, kSlotsPerSection - 8}}},
        {"all taken", {}},
        {"3 slots inside a byte", {{41, 3}}},
        {"17 slots across bytes", {{13, 17}}},
        {"254 slots", {{1001, 254}}},
        {"255 slots", {{1003, 255}}},
        {"300 slots", {{9, 300}}},
        {"the last 9 slots", {{kSlotsPerSection - 9, 9}}},
        {"a short run, then a longer one", {{10, 6}, {100, 40}, {300, 12}}},
        {"runs of 1 to 60 slots at every offset in a byte", {}},
    };
    for (std::size_t length = 1, at = 8; length <= 60; at += length + length % 5 + 1, ++length)
        cases.back().freeRuns.emplace_back(at, length);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocationMap::Bitmap bits;
        bits.fill(0xFF);
        for (const auto& [first, count] : c.freeRuns)
            for (std::size_t s = first; s < first + count; ++s)
                bits[s / 8] = static_cast<std::uint8_t>(bits[s / 8] & ~(0x80u >> (s % 8)));
        std::size_t best = 0, run = 0, free = 0;
        for (std::size_t slot = 0; slot < kSlotsPerSection; ++slot) {
            const bool used = (bits[slot / 8] >> (7 - slot % 8)) & 1;
            run = used ? 0 : run + 1;
            best = std::max(best, run);
            free += used ? 0 : 1;
        }
        EXPECT_EQ(AllocationMap::longestFreeRun(bits), std::min<std::size_t>(best, 255));

        Bytes page(kPageSize);
        std::memcpy(page.data(), bits.data(), bits.size());
        sealPage(page, PageType::AMap, sectionOffset(0), sectionOffset(0));
        MemoryFile file;
        file.write(sectionOffset(0), page);
        EXPECT_EQ(AllocationMap::read(file, 1).freeBytes(), free * kBlockAlign);
    }
}

// Space a damaged file's maps show free already may be freed again as the
// file is written (a block its B-tree lists but its map does not, a range
// freed twice): the free count stays what the bitmaps hold, so the header
// the commit writes agrees with its maps, and a free past the map's end
// touches nothing.
TEST(AllocationMap, FreeingSpaceThatIsFreeAlreadyKeepsTheCountToTheMaps)
{
    auto freeInMaps = [](const AllocationMap& map) {
        std::uint64_t free = 0;
        for (std::uint64_t s = 0; s < map.sectionCount(); ++s) {
            const AllocationMap::Bitmap bits = map.storedBitmap(s);
            for (std::size_t slot = 0; slot < kSlotsPerSection; ++slot)
                free += ((bits[slot / 8] >> (7 - slot % 8)) & 1) ? 0 : 1;
        }
        return free * kBlockAlign;
    };
    struct Case {
        const char* name;
        // Given a block taken and committed at `at` (4096 bytes), frees
        // within the transaction that follows.
        std::function<void(AllocationMap&, std::uint64_t at)> frees;
    };
    const Case cases[] = {
        {"the same block twice in one transaction",
         [](AllocationMap& m, std::uint64_t at) {
             m.free(at, 4096);
             m.free(at, 4096);
         }},
        {"a block freed at the last commit",
         [](AllocationMap& m, std::uint64_t at) {
             m.free(at, 4096);
             m.releaseFreed();
             m.free(at, 4096);
         }},
        {"a range half of which is free", [](AllocationMap& m, std::uint64_t at) { m.free(at + 2048, 4096); }},
        {"a range no block ever took", [](AllocationMap& m, std::uint64_t) { m.free(sectionOffset(1) + 8192, 640); }},
        {"overlapping ranges",
         [](AllocationMap& m, std::uint64_t at) {
             m.free(at, 2048);
             m.free(at + 1024, 3072);
         }},
        {"a range past the map's end", [](AllocationMap& m, std::uint64_t) { m.free(sectionOffset(40), 4096); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocationMap map(2);
        const std::uint64_t at = map.allocate(4096, false);
        map.releaseFreed();
        c.frees(map, at);
        EXPECT_EQ(map.freeBytes(), freeInMaps(map)) << "before the commit";
        map.releaseFreed();
        EXPECT_EQ(map.freeBytes(), freeInMaps(map)) << "after the commit";
        EXPECT_EQ(map.sectionCount(), 2u);
        // The space is handed out once.
        map.rewind();
        std::set<std::uint64_t> taken;
        for (int i = 0; i < 120; ++i)
            ASSERT_TRUE(taken.insert(map.allocate(4096, false)).second);
        EXPECT_EQ(map.freeBytes(), freeInMaps(map)) << "after allocating again";
    }
}
