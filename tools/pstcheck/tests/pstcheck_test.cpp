// pstcheck's node database checks find each kind of fault they check for, on
// a small node database of raw nodes with one fault planted (checksums
// repaired, so the deeper rule is what fails).

#include "tools/pstcheck/check_registry.h"

#include "platform/pst/ndb/page_trailer.h"
#include "platform/pst/ndb/write_transaction.h"
#include "testing/test_data.h"
#include "tools/pstcheck/tests/findings_text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pst;
using namespace pst::ndb;

namespace {

// The stores built here hold raw nodes rather than messages, so checks above the node database
// would report them even without a fault; the last part of the ExitsZeroOnlyWithoutFindings test
// shows such a finding.
const pstcheck::CheckOptions kNodeDatabase{.nodeDatabaseOnly = true};

// Forty nodes are more than one leaf page can hold: a leaf has room for 488 / 32 = 15 node entries
// or 488 / 24 = 20 block entries. Both B-trees therefore get an index level, which the index key
// fault needs.
Bytes makeStore()
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Node 3 is larger than the 8176 data bytes one block can take, so its 20000 bytes need
        // three data blocks and a block that lists them.
        NodeContent c = NodeContent::fromStream(Bytes(i == 3 ? 20000 : 100 + i, std::byte{7}));
        if (i == 5)
            c.subnodes[NodeId::make(NodeType::Ltp, 0x401).value] = NodeContent::fromStream(Bytes(30, std::byte{1}));
        tx->putNode(NodeId::make(NodeType::NormalMessage, 0x10001 + i), NodeId{0x122}, c);
    }
    tx->commit();
    return file.data();
}

// The members are initialised in declaration order, each from the one before it, so their order
// must stay. Faults are planted in bytes, while db serves to find the offsets.
struct Store {
    Bytes bytes = makeStore();
    MemoryFile view{bytes};
    NodeDatabase db{view};

    // Makes the page's trailer fit its changed contents again. The block id is read back from the
    // old trailer, so the edit must not touch the trailer, and offset must be the page's own place
    // in the file because it is part of what gets sealed.
    void reseal(std::uint64_t offset, PageType type)
    {
        std::span<std::byte> page(bytes.data() + offset, kPageSize);
        sealPage(page, type, PageTrailer::decodeFrom(page, Format::Unicode).bid, offset);
    }
    void rewriteHeader(const Header& h)
    {
        Bytes raw = h.encode();
        std::copy(raw.begin(), raw.end(), bytes.begin());
    }
    // Follows the first child from the root until a page of level 0 is reached. If the root is
    // itself a leaf, the loop body does not run and the root's reference is returned.
    BlockRef firstBbtLeaf()
    {
        BlockRef ref = db.header().root.bbt;
        for (BTreePage p = db.blockTree().readPage(ref); p.level > 0; p = db.blockTree().readPage(ref))
            ref = p.index.front().child;
        return ref;
    }
};

using pstcheck_test::joined;

struct FaultCase {
    const char* name;
    // A plain function pointer: the lambdas given for it cannot capture anything and reach the
    // store only through their argument.
    void (*plant)(Store&);
    const char* expect;  // a finding holds this text
};

class PlantedFault : public ::testing::TestWithParam<FaultCase> {};

// The untouched store must give no finding first, otherwise the expected text could come from
// something other than the planted fault. Further findings are allowed afterwards, since one fault
// can break several rules.
TEST_P(PlantedFault, IsFound)
{
    Store store;
    ASSERT_EQ(joined(pstcheck::checkFile(store.view, kNodeDatabase)), "");
    GetParam().plant(store);
    // Built only after the fault is planted, so that the check reads the changed bytes.
    MemoryFile damaged(store.bytes);
    std::string findings = joined(pstcheck::checkFile(damaged, kNodeDatabase));
    EXPECT_NE(findings.find(GetParam().expect), std::string::npos) << findings;
}

// The first six cases repair the page trailer or write the header anew; the last four leave the
// damage as it is, because a checksum or the file's length is what should fail. Names become part
// of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Faults, PlantedFault,
    ::testing::Values(
        FaultCase{"WrongReferenceCount",
                  [](Store& s) {
                      BlockRef leaf = s.firstBbtLeaf();
                      // A BBTENTRY starts with bid (8 bytes), ib (8) and cb (2), which puts cRef
                      // at 18.
                      s.bytes[leaf.offset + 18] = std::byte{5};  // cRef of the first BBTENTRY
                      s.reseal(leaf.offset, PageType::Bbt);
                  },
                  "refcount: block"},
        FaultCase{"FreeTotalOff",
                  [](Store& s) {
                      Header h = s.db.header();
                      // One 64-byte slot more than the maps have free, the smallest step by which
                      // the total can be off.
                      h.root.amapFree += 64;
                      s.rewriteHeader(h);
                  },
                  "cbAMapFree"},
        FaultCase{"BlockNotInTheAMap",
                  [](Store& s) {
                      BbtEntry e = s.db.blockTree().allBlocks().front();
                      // One bit stands for one slot, highest bit first. A block 0x280 bytes past
                      // the map's offset has slot 640 / 64 = 10: byte 1, mask 0x80 >> 2 = 0x20.
                      std::uint64_t slot = (e.ref.offset - kFirstAMapOffset) / kBlockAlign;
                      s.bytes[kFirstAMapOffset + slot / 8] &= static_cast<std::byte>(~(0x80u >> (slot % 8)));
                      s.reseal(kFirstAMapOffset, PageType::AMap);
                  },
                  "is not marked allocated in the AMap"},
        FaultCase{"IndexKeyNotTheChildsFirstKey",
                  [](Store& s) {
                      std::uint64_t root = s.db.header().root.nbt.offset;
                      // Index entries are 24 bytes and start with their key, so this is the low
                      // byte of the second key. Node ids here lie 0x20 apart, so the lowered key
                      // still sorts after the first.
                      s.bytes[root + 24] = static_cast<std::byte>(std::to_integer<int>(s.bytes[root + 24]) - 1);
                      s.reseal(root, PageType::Nbt);
                  },
                  "differs from its index key"},
        FaultCase{"BlocksOverlap",
                  [](Store& s) {
                      BlockRef leaf = s.firstBbtLeaf();
                      // The second BBTENTRY's ib becomes the first one's.
                      std::copy_n(s.bytes.begin() + static_cast<std::ptrdiff_t>(leaf.offset + 8), 8,
                                  s.bytes.begin() + static_cast<std::ptrdiff_t>(leaf.offset + 24 + 8));
                      s.reseal(leaf.offset, PageType::Bbt);
                  },
                  "overlaps"},
        FaultCase{"NodeIdCounterTooLow",
                  [](Store& s) {
                      Header h = s.db.header();
                      // The node indexes in use run from 0x10001 to 0x10028, far above this
                      // counter.
                      h.nidHighWater[static_cast<int>(NodeType::NormalMessage)] = 0x10;
                      s.rewriteHeader(h);
                  },
                  "rgnid[0x4]"},
        FaultCase{"AMapPageDamaged", [](Store& s) { s.bytes[kFirstAMapOffset + 100] ^= std::byte{1}; },
                  "AMap at 0x4400: dwCRC"},
        FaultCase{"BlockTrailerDamaged",
                  [](Store& s) {
                      // The changed byte is in the block's data; the trailer stays as written, and
                      // its stored checksum no longer matches.
                      BbtEntry e = s.db.blockTree().allBlocks().back();
                      s.bytes[e.ref.offset] ^= std::byte{1};
                  },
                  "trailer dwCRC"},
        FaultCase{"HeaderDamaged", [](Store& s) { s.bytes[100] ^= std::byte{1}; }, "open: HEADER: dwCRCPartial"},
        FaultCase{"CutShort", [](Store& s) { s.bytes.resize(s.bytes.size() - 4096); }, "cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PstcheckProgram, ExitsZeroOnlyWithoutFindings)
{
    testing_support::TempDir dir;
    Bytes good = makeStore();
    Bytes bad = good;
    bad[kFirstAMapOffset + 7] ^= std::byte{1};
    for (auto& [name, bytes] : {std::pair{"good.pst", good}, std::pair{"bad.pst", bad}})
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto program = testing_support::builtProgram("pstcheck").string();
    std::string out;
    EXPECT_EQ(testing_support::runProgram({program, "--node-database", (dir / "good.pst").string()}, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(testing_support::runProgram(
                  {program, "--node-database", (dir / "good.pst").string(), (dir / "bad.pst").string()}, &out),
              1);
    EXPECT_EQ(out.rfind((dir / "bad.pst").string() + ": amap: AMap at 0x4400", 0), 0u) << out;
    EXPECT_EQ(out.find("good.pst"), std::string::npos);
    // Without the option the raw nodes are no messages.
    EXPECT_EQ(testing_support::runProgram({program, (dir / "good.pst").string()}, &out), 1);
    // The first node made: (0x10001 << 5) | 4 = 0x200024. Its bytes are all 0x07, so it has no
    // heap signature.
    EXPECT_NE(out.find("good.pst: ltp: node 0x200024: "), std::string::npos) << out;
    EXPECT_EQ(testing_support::runProgram({program, "--no-such-option", (dir / "good.pst").string()}, &out), 2);
}

}  // namespace

// A contents table index (node type 0x0A, as Outlook 2003 writes them) holds
// raw data, and so do its subnodes, whatever their ids' type bits say: no
// heap is expected of either. Nodes of heap types still get heap checks.
TEST(PstcheckLtp, RawNodesAndTheirSubnodesAreNoHeaps)
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    // Raw bytes where a heap would have bSig 0xEC: 0xEB, as in Outlook's file.
    Bytes raw(600, std::byte{0x11});
    raw[2] = std::byte{0xEB};
    NodeContent index = NodeContent::fromStream(raw);
    index.subnodes[NodeId::make(NodeType::ContentsTable, 0x401).value] = NodeContent::fromStream(
        Bytes(40, std::byte{0}));
    tx->putNode(NodeId::make(NodeType::ContentsTableIndex, 0x401), NodeId{0x122}, index);
    // The same bytes under a heap type, so that the node type alone decides whether a heap is
    // expected.
    tx->putNode(NodeId::make(NodeType::ContentsTable, 0x402), NodeId{0x122}, NodeContent::fromStream(raw));
    tx->commit();
    std::string ltp;
    for (const std::string& finding : pstcheck::checkFile(file))
        if (finding.rfind("ltp: ", 0) == 0)
            ltp += finding + "\n";
    // Index 0x401 with type 0x0A gives 0x802a, index 0x402 with type 0x0E gives 0x804e.
    EXPECT_EQ(ltp.find("node 0x802a"), std::string::npos) << ltp;
    EXPECT_NE(ltp.find("node 0x804e: HNHDR: bSig 0xeb"), std::string::npos) << ltp;
}
