// Writing the node database: nodes of every size class written, committed,
// read back by a fresh reader and passed by pstcheck; replacing and removing
// nodes; adding to a store another writer made.

#include "platform/pst/ndb/node_database.h"
#include "platform/pst/ndb/page_trailer.h"
#include "platform/pst/ndb/write_transaction.h"
#include "platform/pst/tests/ndb_test_support.h"

#include <gtest/gtest.h>

using namespace pst;
using namespace pst::ndb;
using ndb_test::contentOfSize;
using ndb_test::pstcheckFindings;

namespace {

// An XBLOCK's data is an 8-byte header followed by 8-byte BIDs, so a block of 8176 data bytes
// holds (8176 - 8) / 8 = 1021 of them. One byte more than this many full blocks needs a second
// XBLOCK, and an XXBLOCK above the two.
constexpr std::size_t kXBlockBytes = 1021 * kMaxBlockData;  // the most one XBLOCK holds

// Takes the content by value, hangs count subnodes on it and recurses until depth is used up. Only
// the top level uses count; below it each node gets two children of half the size. With 3, 300 and
// depth 3 that makes 3 subnodes of 300 bytes, 6 of 150 and 12 of 75, 21 in total.
NodeContent withSubnodes(NodeContent content, std::uint32_t count, std::size_t size, int depth)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        NodeContent child = contentOfSize(size, i + 7);
        if (depth > 1)
            child = withSubnodes(std::move(child), 2, size / 2, depth - 1);
        // The index keeps siblings apart. The same ids come back at deeper levels, which is no
        // clash, since each node has its own subnode map.
        content.subnodes[NodeId::make(NodeType::Ltp, 0x100 + i).value] = std::move(child);
    }
    return content;
}

struct SizeCase {
    const char* name;
    std::size_t size;
    std::uint32_t subnodes;
    // Levels of subnodes below the node; without subnodes the loop that reads it doesn't run.
    int depth;
};

class NodeRoundTrip : public ::testing::TestWithParam<SizeCase> {};

TEST_P(NodeRoundTrip, ReadsBackWhatWasWrittenAndPassesTheChecker)
{
    const SizeCase& c = GetParam();
    MemoryFile file;
    NodeContent content = withSubnodes(contentOfSize(c.size, 1), c.subnodes, 300, c.depth);
    NodeId nid = NodeId::make(NodeType::NormalMessage, 0x10001);
    {
        // The inner scope ends the transaction before the reader opens, so what the reader finds
        // can only come from the file's bytes.
        auto tx = WriteTransaction::create(file);
        tx->putNode(nid, NodeId::make(NodeType::NormalFolder, 0x401), content);
        EXPECT_EQ(tx->readNode(nid), content);  // readable before the commit too
        tx->commit();
    }
    NodeDatabase db(file);
    EXPECT_EQ(db.readNode(nid), content);
    auto entry = db.findNode(nid);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->parent, NodeId::make(NodeType::NormalFolder, 0x401));
    EXPECT_EQ(entry->data.isNull(), c.size == 0);  // an empty node has bidData 0, as Outlook writes
    EXPECT_EQ(pstcheckFindings(file.data()), "");
}

// The sizes sit on both sides of each change of layout: one byte past a full block needs a second
// block and an XBLOCK, one byte past a full XBLOCK needs an XXBLOCK. A Unicode SLBLOCK holds (8176
// - 8) / 24 = 340 entries, so 341 subnodes take two of them under an SIBLOCK.
INSTANTIATE_TEST_SUITE_P(SizeClasses, NodeRoundTrip,
                         ::testing::Values(SizeCase{"Empty", 0, 0, 0}, SizeCase{"OneByte", 1, 0, 0},
                                           SizeCase{"OneFullBlock", kMaxBlockData, 0, 0},
                                           SizeCase{"TwoBlocks", kMaxBlockData + 1, 0, 0},
                                           SizeCase{"FullXBlock", kXBlockBytes, 0, 0},
                                           SizeCase{"XXBlock", kXBlockBytes + 1, 0, 0}, SizeCase{"Subnodes", 500, 3, 1},
                                           SizeCase{"NestedSubnodes", 20000, 3, 3}, SizeCase{"SIBlock", 10, 341, 1},
                                           SizeCase{"SubnodesOnly", 0, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTransaction, ManyNodesMakeDeepTreesThatReadBack)
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    // 4,000 nodes: an NBT of three levels (15 entries a leaf, 20 an index page).
    for (std::uint32_t i = 0; i < 4000; ++i)
        tx->putNode(NodeId::make(NodeType::NormalMessage, 0x10001 + i), NodeId{0x122}, contentOfSize(i % 300, i));
    tx->commit();
    // Removes the even offsets, leaving 2,000 nodes, through the same transaction object that has
    // already committed once.
    for (std::uint32_t i = 0; i < 4000; i += 2)
        tx->removeNode(NodeId::make(NodeType::NormalMessage, 0x10001 + i));
    tx->commit();
    NodeDatabase db(file);
    // The depth has to survive the removal: 2,000 entries at 15 a leaf need at least 134 leaves,
    // those at least 7 index pages, and these a root at level 2.
    EXPECT_GE(db.nodeTree().readPage(db.header().root.nbt).level, 2);
    EXPECT_EQ(db.listNodes().size(), 2000u);
    // Starting at 1 with an even step keeps i odd, so the sample touches only nodes that were
    // kept.
    for (std::uint32_t i = 1; i < 4000; i += 98)
        EXPECT_EQ(db.readNode(NodeId::make(NodeType::NormalMessage, 0x10001 + i)), contentOfSize(i % 300, i));
    EXPECT_FALSE(db.findNode(NodeId::make(NodeType::NormalMessage, 0x10001)));
    EXPECT_EQ(pstcheckFindings(file.data()), "");
}

TEST(WriteTransaction, KeepsHeapBlocksAsGivenAndRefusesShortMiddleBlocks)
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    NodeContent heap;
    // A full first block and a short last one is the layout a data tree allows; the read below
    // must give back these two blocks with the same boundary.
    heap.blocks = {Bytes(kMaxBlockData, std::byte{1}), Bytes(100, std::byte{2})};
    tx->putNode(NodeId{0x2004}, NodeId{}, heap);
    NodeContent shortMiddle;
    shortMiddle.blocks = {Bytes(100, std::byte{1}), Bytes(100, std::byte{2})};
    try {
        tx->putNode(NodeId{0x2024}, NodeId{}, shortMiddle);
        FAIL() << "a short middle block was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Invalid);
    }
    // The refused put must leave the transaction usable: the heap stored before it is still
    // committed and read back.
    tx->commit();
    EXPECT_EQ(NodeDatabase(file).readNode(NodeId{0x2004}).blocks, heap.blocks);
}

TEST(WriteTransaction, ReplacingAndRemovingFreesSpaceAndKeepsTheFileClean)
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    NodeId a = NodeId::make(NodeType::NormalMessage, 0x10001);
    NodeId b = NodeId::make(NodeType::NormalMessage, 0x10002);
    // This node is put once and left alone, to show that the churn around it does no harm.
    tx->putNode(b, NodeId{}, contentOfSize(100, 9));
    std::uint64_t sizeAfterSecond = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The data grows from 100,000 to 105,000 bytes over the rounds but takes 13 blocks each
        // time (12 x 8176 is 98,112), so a file that kept growing would point to space not being
        // reused.
        tx->putNode(a, NodeId{}, withSubnodes(contentOfSize(100000 + 1000 * round, round), 5, 9000, 2));
        tx->commit();
        if (round == 1)
            sizeAfterSecond = file.size();
    }
    // The space a replace frees is reused from the next transaction on (never
    // within the one that frees it), so the file stops growing after two rounds.
    EXPECT_EQ(file.size(), sizeAfterSecond);
    tx->removeNode(a);
    tx->commit();
    NodeDatabase db(file);
    EXPECT_FALSE(db.findNode(a));
    EXPECT_EQ(db.readNode(b), contentOfSize(100, 9));
    EXPECT_EQ(pstcheckFindings(file.data()), "");
    // Everything but b's block and the trees is free again.
    EXPECT_EQ(db.blockTree().allBlocks().size(), 1u);
}

// A file whose map shows a live block free (damage its valid flag does not
// own up to) frees that block again when its node goes: the header's free
// count stays the maps' own, as pstcheck wants it.
TEST(WriteTransaction, FreeingABlockTheMapShowsFreeKeepsTheFreeCountTrue)
{
    MemoryFile file;
    NodeId a = NodeId::make(NodeType::NormalMessage, 0x10001);
    NodeId b = NodeId::make(NodeType::NormalMessage, 0x10002);
    {
        auto tx = WriteTransaction::create(file);
        tx->putNode(a, NodeId{}, contentOfSize(3000, 4));
        tx->putNode(b, NodeId{}, contentOfSize(100, 9));
        tx->commit();
    }
    const NbtEntry node = *NodeDatabase(file).findNode(a);
    std::optional<BbtEntry> block;
    for (const BbtEntry& e : NodeDatabase(file).blockTree().allBlocks())
        if (e.ref.bid.key() == node.data.key())
            block = e;
    ASSERT_TRUE(block);
    // An allocation map page opens each section and has one bit for each 64 bytes of it, its own
    // page included. The block's file offset is turned into a section number here and into a bit
    // index within that section below.
    const std::uint64_t at = block->ref.offset, section = (at - kFirstAMapOffset) / kSectionSize;
    const std::size_t first = (at - sectionOffset(section)) / kBlockAlign;
    // The space taken includes the trailer and the rounding up to 64 bytes: 3000 + 16 = 3016
    // becomes 3072, or 48 slots.
    const std::size_t slots = blockSize(block->cb, kUnicodeGeometry.blockTrailerSize) / kBlockAlign;
    Bytes amap(kPageSize);
    file.read(sectionOffset(section), amap);
    // A set bit means taken, and the highest bit of a byte stands for its first slot: slot 10 is
    // in byte 1 under the mask 0x80 >> 2 = 0x20.
    for (std::size_t s = first; s < first + slots; ++s)
        amap[s / 8] &= std::byte(~(0x80u >> (s % 8)));
    // The page trailer carries a checksum of the page, so it has to be made anew after the bits
    // change; otherwise the page would count as damaged instead of merely wrong. A map page's BID
    // is its own offset, hence the offset given twice.
    sealPage(amap, PageType::AMap, sectionOffset(section), sectionOffset(section));
    file.write(sectionOffset(section), amap);

    auto tx = WriteTransaction::open(file);
    tx->removeNode(a);
    tx->commit();
    EXPECT_EQ(pstcheckFindings(file.data()), "");
    EXPECT_EQ(NodeDatabase(file).readNode(b), contentOfSize(100, 9));
}

TEST(WriteTransaction, KeepsHeaderCountersAboveEveryIdInUse)
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    std::uint32_t uniqueBefore = tx->header().unique;
    NodeId first = tx->newNodeId(NodeType::NormalMessage);
    // The index sits above five type bits: 0x10001 x 32 + 4 = 0x200024.
    EXPECT_EQ(first, NodeId::make(NodeType::NormalMessage, 0x10001));  // Outlook's first message is 0x200024
    NodeContent c = contentOfSize(10, 1);
    // The attachment id occurs only as a subnode, yet it has to raise the Attachment counter just
    // as a top-level node would.
    c.subnodes[NodeId::make(NodeType::Attachment, 0x9000).value] = contentOfSize(10, 2);
    tx->putNode(NodeId::make(NodeType::NormalFolder, 0x5000), NodeId{}, c);
    EXPECT_EQ(tx->newNodeId(NodeType::Attachment), NodeId::make(NodeType::Attachment, 0x9001));
    EXPECT_EQ(tx->newNodeId(NodeType::NormalFolder), NodeId::make(NodeType::NormalFolder, 0x5001));
    std::uint32_t unique = tx->nextUnique();
    EXPECT_GT(unique, uniqueBefore);
    tx->commit();
    NodeDatabase db(file);
    const Header& h = db.header();
    EXPECT_GT(h.unique, unique);
    // The counter holds the last index given out, not the next free one: newNodeId returned 0x9001
    // above.
    EXPECT_EQ(h.nidHighWater[static_cast<int>(NodeType::Attachment)], 0x9001u);
    EXPECT_EQ(pstcheckFindings(file.data()), "");
}

TEST(WriteTransaction, NewStoreHasOutlooksGeometry)
{
    MemoryFile file;
    // The transaction is dropped at once without a commit, so create alone must leave a complete
    // store.
    WriteTransaction::create(file);
    // The first map lies at 0x4400 = 17,408 and covers 496 x 8 x 64 = 253,952 bytes, which add up
    // to 271,360.
    EXPECT_EQ(file.size(), 271360u);  // one AMap section, like Outlook's empty store
    NodeDatabase db(file);
    const Header& h = db.header();
    EXPECT_EQ(h.root.amapValid, kAMapValid);
    EXPECT_EQ(h.crypt, CryptMethod::Permute);
    EXPECT_EQ(h.nidHighWater[static_cast<int>(NodeType::SearchFolder)], 0x4000u);
    EXPECT_EQ(pstcheckFindings(file.data()), "");
}

TEST(WriteTransaction, RefusesFilesItCannotWrite)
{
    MemoryFile notEmpty(Bytes(10));
    EXPECT_THROW(WriteTransaction::create(notEmpty), Error);
    // Long enough to hold a header, so the refusal comes from the content and not from the length.
    MemoryFile garbage(Bytes(100000, std::byte{0x42}));
    EXPECT_THROW(WriteTransaction::open(garbage), Error);
}

}  // namespace
