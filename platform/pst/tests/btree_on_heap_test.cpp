// BTree-on-heap: trees of every key size and of one to several index levels
// built and read back, and damaged trees refused.

#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

using namespace pst;
using namespace pst::ltp;

namespace {

// Shape of one tree to build: bytes per key, bytes of data per record and number of records. A
// level count of 0 means that no index page stands above the leaf.
struct TreeCase {
    std::size_t keySize;
    std::size_t dataSize;
    std::size_t count;
    std::size_t levels;  // index levels expected
};

// Keys 3, 6, 9, ... as little-endian integers (bytewise for 16-byte keys,
// with the counter big-endian so that byte order is key order).
Bytes records(const TreeCase& c)
{
    ByteWriter w;
    for (std::size_t i = 0; i < c.count; ++i) {
        // Steps of 3 leave gaps, so 1 or 4 can be looked up as keys that must be missing. The
        // largest 2-byte case ends at 3 * 448 = 1344, well within 16 bits.
        std::uint64_t key = 3 * (i + 1);
        if (c.keySize == 16) {
            w.zeros(8);
            for (int b = 7; b >= 0; --b)
                w.u8(static_cast<std::uint8_t>((key >> (8 * b)) & 0xFF));
        } else {
            // Low byte first, cut to the key size: record 99 has key 300 (0x012C), stored in two
            // bytes as 2C 01.
            for (std::size_t b = 0; b < c.keySize; ++b)
                w.u8(static_cast<std::uint8_t>((key >> (8 * b)) & 0xFF));
        }
        // Each data byte differs from the same byte of the neighbouring records, so a look-up that
        // lands one record off is caught.
        for (std::size_t b = 0; b < c.dataSize; ++b)
            w.u8(static_cast<std::uint8_t>(i + b));
    }
    return w.take();
}

class BTreeRoundTrip : public ::testing::TestWithParam<TreeCase> {};

}  // namespace

// Builds a heap holding one tree, then compares every source record with the loaded tree's find,
// its record list and, for integer keys, the separate look-up on the heap.
TEST_P(BTreeRoundTrip, EveryRecordIsFoundInOrder)
{
    const TreeCase& c = GetParam();
    Bytes recs = records(c);
    HeapBuilder b(kClientBTree);
    std::uint32_t header = buildBTree(b, c.keySize, c.dataSize, recs);
    b.setUserRoot(header);
    ndb::NodeContent content;
    content.blocks = b.build();
    Heap heap(content);
    BTreeOnHeap tree(heap, header);
    EXPECT_EQ(tree.indexLevels(), c.levels);
    // Fatal on a mismatch, because the loop below indexes records() up to count.
    ASSERT_EQ(tree.size(), c.count);
    std::size_t size = c.keySize + c.dataSize;
    for (std::size_t i = 0; i < c.count; ++i) {
        ByteSpan rec = ByteSpan(recs).subspan(i * size, size);
        auto found = tree.find(rec.first(c.keySize));
        ASSERT_TRUE(found.has_value()) << "record " << i;
        EXPECT_TRUE(std::equal(found->begin(), found->end(), rec.begin() + static_cast<std::ptrdiff_t>(c.keySize)));
        EXPECT_EQ(compareKeys(tree.records()[i].key, rec.first(c.keySize)), 0);
        // The key is passed as a 64-bit integer, which cannot carry a 16-byte key.
        if (c.keySize <= 8) {
            // The look-up that descends the index finds the same bytes.
            auto looked = lookUpInBTree(heap, header, 3 * (i + 1));
            ASSERT_TRUE(looked.has_value()) << "record " << i;
            // Compares addresses, not contents: both ways must return a view of the same place in
            // the heap.
            EXPECT_EQ(looked->data(), found->data());
            EXPECT_EQ(looked->size(), found->size());
        }
    }
    if (c.keySize <= 8) {
        EXPECT_FALSE(tree.find(std::uint64_t{1}).has_value()) << "a key between the stored ones";
        EXPECT_FALSE(tree.find(3 * (c.count + 1)).has_value()) << "a key past the last";
        // Misses on each side: below the first key, in the gap between 3 and 6, just past the last
        // key and at the next multiple of 3. With no records, all of them must miss too.
        for (std::uint64_t key : {std::uint64_t{1}, std::uint64_t{4}, 3 * c.count + 1, 3 * (c.count + 1)})
            EXPECT_FALSE(lookUpInBTree(heap, header, key).has_value()) << "key " << key;
    }
}

// One leaf holds 3580 / record-size records: 447 PC records, 447 row index
// records; more give index levels.
INSTANTIATE_TEST_SUITE_P(Sizes, BTreeRoundTrip,
                         ::testing::Values(TreeCase{2, 6, 0, 0}, TreeCase{2, 6, 1, 0}, TreeCase{2, 6, 447, 0},
                                           TreeCase{2, 6, 448, 1}, TreeCase{4, 4, 60000, 1}, TreeCase{4, 4, 250000, 2},
                                           TreeCase{8, 8, 1000, 1}, TreeCase{16, 4, 500, 1}, TreeCase{4, 2, 3, 0}),
                         testing_support::namedBy([](const TreeCase& c) {
                             return std::to_string(c.count) + " entries of " + std::to_string(c.keySize) + " and " +
                                    std::to_string(c.dataSize) + " bytes";
                         }));

TEST(BTreeOnHeap, BuilderRefusesUnsortedOrDuplicateKeys)
{
    HeapBuilder b(kClientBTree);
    ByteWriter w;
    // Two records with the same key 5: equal neighbours are refused, not merged.
    for (std::uint32_t k : {5u, 5u}) {
        w.u32(k);
        w.u32(0);
    }
    EXPECT_THROW(buildBTree(b, 4, 4, w.data()), Error);
    // No records are passed, so only the key size can cause the refusal.
    EXPECT_THROW(buildBTree(b, 3, 4, {}), Error) << "key size 3";
}

// Each case damages a well-formed tree in one place and expects loading it to fail with
// Kind::Corrupt.
TEST(BTreeOnHeap, DamagedTreesGiveCorruptErrors)
{
    // 1000 records overflow one leaf of 447, so the header names an index root and the root names
    // leaves; the damages below rely on that depth.
    const TreeCase c{4, 4, 1000, 1};
    Bytes recs = records(c);
    // The damage is applied after the tree is built but before build() produces the blocks.
    auto build = [&](auto&& damage) {
        HeapBuilder b(kClientBTree);
        std::uint32_t header = buildBTree(b, 4, 4, recs);
        damage(b, header);
        ndb::NodeContent content;
        content.blocks = b.build();
        return std::make_pair(content, header);
    };
    auto expectCorrupt = [](const ndb::NodeContent& content, std::uint32_t header) {
        // Stays outside the try: an error from opening the heap itself must not pass for detected
        // tree damage.
        Heap heap(content);
        try {
            // Construction alone has to find the damage; no look-up follows.
            BTreeOnHeap tree(heap, header);
            ADD_FAILURE() << "damage not detected";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Corrupt) << e.what();
        }
    };
    auto headerByte = [](std::size_t at, std::uint8_t v) {
        return [=](HeapBuilder& b, std::uint32_t header) { b.mutableItem(header)[at] = std::byte{v}; };
    };
    struct Damage {
        const char* what;
        std::function<void(HeapBuilder&, std::uint32_t)> apply;
    };
    const std::vector<Damage> cases = {
        {"bType", headerByte(0, 0x7C)},
        {"cbKey 3", headerByte(1, 3)},
        {"cbEnt 0", headerByte(2, 0)},
        {"one level too many", headerByte(3, 2)},
        {"root names no allocation", headerByte(5, 0x7F)},
        {"index key differs from its child's first key",
         [](HeapBuilder& b, std::uint32_t header) {
             // The root's id sits in bytes 4 to 7 of the header.
             std::uint32_t root = loadU32(b.item(header).data() + 4);
             // Index records are a 4-byte key and a 4-byte child id, so the second key starts at
             // byte 8. After a full first leaf it is 1344 (0x540) and becomes 0x501, still above
             // the first key 3: only comparison with the child shows the damage.
             b.mutableItem(root)[8] = std::byte{0x01};  // second index record's key
         }},
        {"leaf keys out of order",
         [](HeapBuilder& b, std::uint32_t header) {
             std::uint32_t root = loadU32(b.item(header).data() + 4);
             std::uint32_t leaf = loadU32(b.item(root).data() + 4);
             // Records are 8 bytes here, so this is the second record's key: 6 becomes 0, below
             // the 3 before it.
             b.mutableItem(leaf)[8] = std::byte{0x00};  // second key below the first
             b.mutableItem(leaf)[9] = std::byte{0x00};
         }},
        {"index refers to itself",
         [](HeapBuilder& b, std::uint32_t header) {
             std::uint32_t root = loadU32(b.item(header).data() + 4);
             // Bytes 4 to 7 hold the first record's child id, replaced here by the root's own id,
             // low byte first.
             std::span<std::byte> r = b.mutableItem(root);
             for (int i = 0; i < 4; ++i)
                 r[4 + i] = static_cast<std::byte>((root >> (8 * i)) & 0xFF);
         }},
    };
    // Every case builds its own tree, so damages do not add up.
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        auto [content, header] = build(d.apply);
        expectCorrupt(content, header);
    }
}
