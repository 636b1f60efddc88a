// Heap-on-node: builder output read back, page maps and fill levels, and
// damaged heaps refused with an error.

#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"
#include "platform/pst/tests/ltp_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace pst;
using namespace pst::ltp;
using pst::ltp::testing::patternBytes;

namespace {

// Only the blocks are filled in; a heap built here has no subnodes.
ndb::NodeContent contentOf(const HeapBuilder& b)
{
    ndb::NodeContent c;
    c.blocks = b.build();
    return c;
}

}  // namespace

TEST(Heap, ItemsOfEverySizeReadBackUnderTheirHids)
{
    // Sizes from empty to the largest heap item, enough of them to fill more
    // than eight pages, so that a bitmap header page (page 8) is written.
    HeapBuilder b(kClientProperties);
    std::map<std::uint32_t, Bytes> written;
    for (unsigned i = 0; i < 40; ++i) {
        // The sizes step by 997 and wrap at the limit: i = 0 gives an empty item, i = 1 gives 997
        // bytes. The + 1 in the divisor keeps the largest size itself in range.
        std::size_t size = (std::size_t{i} * 997) % (kMaxHeapItem + 1);
        Bytes data = patternBytes(size, i);
        // Keyed by the HID that was handed out, so the lookups below run in HID order, not in
        // order of allocation.
        written[b.allocate(data)] = data;
    }
    b.setUserRoot(written.begin()->first);
    // Stops the test if the items no longer reach beyond the first bitmap page, since the checks
    // below would then pass without covering it.
    ASSERT_GT(b.pageCount(), kFirstBitmapPage + 1);
    ndb::NodeContent c = contentOf(b);
    Heap heap(c);
    EXPECT_EQ(heap.clientSignature(), kClientProperties);
    EXPECT_EQ(heap.userRoot(), written.begin()->first);
    for (const auto& [hid, data] : written) {
        // The comparison takes both ends of each range, so a wrong length fails too, and the empty
        // item must read back empty.
        ByteSpan item = heap.item(hid);
        EXPECT_TRUE(std::equal(item.begin(), item.end(), data.begin(), data.end())) << "HID " << hid;
    }
    // The last page is left out because it may be shorter; all pages before it must have the full
    // size.
    for (std::size_t p = 0; p + 1 < c.blocks.size(); ++p)
        EXPECT_EQ(c.blocks[p].size(), kHeapPageSize) << "page " << p;
    EXPECT_TRUE(checkHeap(c).empty());
    EXPECT_TRUE(checkFillLevels(c).empty());
}

TEST(Heap, FreedAndReplacedItemsKeepThePageMapConsistent)
{
    HeapBuilder b(kClientTable);
    std::uint32_t a = b.allocate(patternBytes(100, 1));
    std::uint32_t gone = b.allocate(patternBytes(50, 2));
    std::uint32_t c = b.allocate(patternBytes(30, 3));
    // The HID of a freed item stays valid and reads back as an empty item, as checked below.
    b.free(gone);
    // Growing within the page keeps the HID; outgrowing it moves the item.
    EXPECT_EQ(b.replace(a, patternBytes(1000, 4)), a);
    std::uint32_t big = b.allocate(patternBytes(kMaxHeapItem, 5));
    std::uint32_t moved = b.replace(big, patternBytes(kMaxHeapItem, 6));
    EXPECT_EQ(moved, big) << "same size stays in place";
    // Together with `big` these use up space, so that c cannot grow from 30 bytes to the largest
    // size where it is.
    for (int i = 0; i < 2; ++i)
        b.allocate(patternBytes(kMaxHeapItem, 7));
    std::uint32_t moved2 = b.replace(c, patternBytes(kMaxHeapItem, 8));
    EXPECT_NE(moved2, c) << "an item that no longer fits its page moves";

    ndb::NodeContent content = contentOf(b);
    Heap heap(content);
    EXPECT_EQ(heap.item(gone).size(), 0u);
    EXPECT_EQ(heap.item(c).size(), 0u);
    // The two freed entries on page 0 are `gone` and the slot c left behind when it moved.
    EXPECT_EQ(heap.pages()[0].freeCount, 2u);
    ByteSpan item = heap.item(moved2);
    Bytes expected = patternBytes(kMaxHeapItem, 8);
    EXPECT_TRUE(std::equal(item.begin(), item.end(), expected.begin(), expected.end()));
    EXPECT_TRUE(checkHeap(content).empty());
    EXPECT_TRUE(checkFillLevels(content).empty());
}

TEST(Heap, RefusesItemsLargerThanTheLargestHeapItem)
{
    HeapBuilder b(kClientProperties);
    // The limit is inclusive: an item of exactly this size is taken and one byte more throws.
    EXPECT_NO_THROW(b.allocate(patternBytes(kMaxHeapItem)));
    EXPECT_THROW(b.allocate(patternBytes(kMaxHeapItem + 1)), Error);
}

TEST(Heap, FillLevelCodesFollowTheFreeBytes)
{
    struct Case {
        std::size_t freeBytes;
        std::uint8_t level;
    };
    // Several cases sit on both sides of a limit: 3584 free bytes still give level 0 and 3583 give
    // 1, while 8 give 14 and 7 give 15. A higher code means less room.
    for (Case c : {Case{8176, 0}, Case{3584, 0}, Case{3583, 1}, Case{2560, 1}, Case{2048, 2}, Case{1023, 7},
                   Case{512, 8}, Case{16, 13}, Case{8, 14}, Case{7, 15}, Case{0, 15}}) {
        SCOPED_TRACE(c.freeBytes);
        EXPECT_EQ(fillLevel(c.freeBytes), c.level);
    }
}

TEST(Heap, DamagedHeapsGiveCorruptErrors)
{
    HeapBuilder b(kClientProperties);
    std::uint32_t first = b.allocate(patternBytes(40));
    b.allocate(patternBytes(60));
    b.setUserRoot(first);
    const ndb::NodeContent good = contentOf(b);
    // The first two bytes of the page give the offset of its page map. The damages below address
    // it from there: the allocation count at map, the item offsets from map + 4 on. Two items need
    // three offsets, the third marking the end of the second item.
    const std::size_t map = loadU16(good.blocks[0].data());
    // Stores the low byte first: 0xFFF0 becomes F0 FF.
    auto put16 = [](Bytes& block, std::size_t at, std::uint16_t v) {
        block[at] = static_cast<std::byte>(v & 0xFF);
        block[at + 1] = static_cast<std::byte>(v >> 8);
    };
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    const std::vector<Damage> cases = {
        {"bSig", [](Bytes& p) { p[2] = std::byte{0x00}; }},
        {"ibHnpm past the page", [&](Bytes& p) { put16(p, 0, 0xFFF0); }},
        {"ibHnpm inside the header", [&](Bytes& p) { put16(p, 0, 4); }},
        {"cAlloc past the page", [&](Bytes& p) { put16(p, map, 0x7000); }},
        {"first allocation offset", [&](Bytes& p) { put16(p, map + 4, 2); }},
        {"offsets out of order", [&](Bytes& p) { put16(p, map + 6, 0x0B); }},
        {"allocation over the page map", [&](Bytes& p) { put16(p, map + 8, static_cast<std::uint16_t>(map + 2)); }},
        {"truncated page", [](Bytes& p) { p.resize(6); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        ndb::NodeContent bad = good;
        d.apply(bad.blocks[0]);
        // Constructing the heap must already detect the damage; no item is read. The explicit
        // failure catches a constructor that accepts the page.
        try {
            Heap heap(bad);
            ADD_FAILURE() << "damage not detected";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Corrupt) << e.what();
        }
        // The checker gets the same page but must return findings, where the reader throws.
        EXPECT_FALSE(checkHeap(bad).empty());
    }
    Heap heap(good);
    // Page 0 has two items, so index 3 is one too many, and page 1 does not exist. 0x21 has 1 in
    // its low five bits, where a HID has 0.
    EXPECT_THROW(heap.item(makeHid(0, 3)), Error) << "HID past cAlloc";
    EXPECT_THROW(heap.item(makeHid(1, 1)), Error) << "HID of a missing page";
    EXPECT_THROW(heap.item(0x21), Error) << "a NID is no HID";
}
