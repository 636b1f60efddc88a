// Damaged files give a clear pst::Error, never a crash or a hang: cut short,
// bytes flipped, and B-trees, data trees and subnode trees that refer to
// themselves (with their checksums repaired, so the deeper check is reached).

#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/node_database.h"
#include "platform/pst/ndb/page_trailer.h"
#include "platform/pst/ndb/write_transaction.h"
#include "platform/pst/tests/ndb_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace pst;
using namespace pst::ndb;
using ndb_test::contentOfSize;

namespace {

// 40 nodes (a two-level NBT), one with a data tree and nested subnodes.
const Bytes& fixture()
{
    static const Bytes bytes = [] {
        MemoryFile file;
        auto tx = WriteTransaction::create(file);
        for (std::uint32_t i = 0; i < 40; ++i) {
            NodeContent c = contentOfSize(i == 7 ? 30000 : 200 + i, i);
            if (i == 7) {
                NodeContent sub = contentOfSize(100, 99);
                sub.subnodes[NodeId::make(NodeType::Ltp, 0x500).value] = contentOfSize(50, 98);
                c.subnodes[NodeId::make(NodeType::Ltp, 0x401).value] = sub;
            }
            tx->putNode(NodeId::make(NodeType::NormalMessage, 0x10001 + i), NodeId{0x122}, c);
        }
        tx->commit();
        return file.data();
    }();
    return bytes;
}

// Reads everything there is to read; returns the error text, or "" when none.
std::string readAll(const Bytes& bytes)
{
    try {
        MemoryFile file(bytes);
        NodeDatabase db(file);
        for (const NbtEntry& e : db.listNodes())
            db.readNode(e.nid);
        db.blockTree().allBlocks();
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

void reseal(Bytes& bytes, std::uint64_t offset, PageType type)
{
    std::span<std::byte> page(bytes.data() + offset, kPageSize);
    sealPage(page, type, PageTrailer::decodeFrom(page, Format::Unicode).bid, offset);
}

// Recomputes the trailer of a block whose data was edited in place.
void resealBlock(Bytes& bytes, const BbtEntry& e)
{
    auto at = static_cast<std::ptrdiff_t>(e.ref.offset);
    Bytes data(bytes.begin() + at, bytes.begin() + at + e.cb);
    Bytes fixed = makeBlock(data, e.ref.bid, e.ref.offset);
    std::copy(fixed.begin(), fixed.end(), bytes.begin() + at);
}

void patchU64(Bytes& bytes, std::uint64_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::byte>(v >> (8 * i));
}

TEST(DamagedFile, CutShortAnywhereGivesAnError)
{
    const Bytes& whole = fixture();
    ASSERT_EQ(readAll(whole), "");
    for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{300}, std::size_t{600}, std::size_t{0x4400},
                             whole.size() / 2, whole.size() - 512, whole.size() - 1}) {
        SCOPED_TRACE(size);
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(readAll(cut), "");
    }
}

TEST(DamagedFile, FlippedBytesAreCaughtByTheChecksums)
{
    const Bytes& whole = fixture();
    MemoryFile file(whole);
    NodeDatabase db(file);
    auto nbt = db.header().root.nbt.offset;
    auto block = db.findBlock(db.findNode(NodeId::make(NodeType::NormalMessage, 0x10002))->data)->ref.offset;
    struct Case {
        const char* what;
        std::uint64_t at;
        const char* expect;
    } cases[] = {
        {"header", 200, "dwCRCPartial"},
        {"header tail", 520, "dwCRCFull"},
        {"NBT root page", nbt + 3, "dwCRC"},
        {"data block", block + 5, "dwCRC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = whole;
        bad[c.at] ^= std::byte{0x10};
        std::string error = readAll(bad);
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

TEST(DamagedFile, TreesThatReferToThemselvesAreRefused)
{
    const Bytes& whole = fixture();
    MemoryFile file(whole);
    NodeDatabase db(file);
    const Root& root = db.header().root;
    BTreePage nbtRoot = db.nodeTree().readPage(root.nbt);
    ASSERT_GT(nbtRoot.level, 0) << "the fixture needs an index level";

    {
        SCOPED_TRACE("NBT index entry pointing at its own page");
        Bytes bad = whole;
        // The second entry's BREF (key 8 bytes, then bid and ib) names the root page.
        patchU64(bad, root.nbt.offset + 24 + 8, root.nbt.bid.value);
        patchU64(bad, root.nbt.offset + 24 + 16, root.nbt.offset);
        reseal(bad, root.nbt.offset, PageType::Nbt);
        EXPECT_NE(readAll(bad).find("loop"), std::string::npos) << readAll(bad);
        // A lookup that descends into the loop stops at the level check.
        MemoryFile badFile(bad);
        NodeDatabase badDb(badFile);
        try {
            badDb.findNode(NodeId{static_cast<std::uint32_t>(nbtRoot.index[1].key)});
            ADD_FAILURE() << "lookup through the loop succeeded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("cLevel"), std::string::npos) << e.what();
        }
    }
    auto big = *db.findNode(NodeId::make(NodeType::NormalMessage, 0x10008));
    {
        SCOPED_TRACE("XBLOCK listing itself");
        Bytes bad = whole;
        BbtEntry x = *db.findBlock(big.data);
        ASSERT_TRUE(x.ref.bid.isInternal());
        patchU64(bad, x.ref.offset + 8, x.ref.bid.value);
        resealBlock(bad, x);
        EXPECT_NE(readAll(bad).find("not a data block"), std::string::npos) << readAll(bad);
    }
    {
        SCOPED_TRACE("SLBLOCK whose subnode's bidSub is itself");
        Bytes bad = whole;
        BbtEntry sl = *db.findBlock(big.sub);
        // SLENTRY 0: nid at +8, bidData at +16, bidSub at +24.
        patchU64(bad, sl.ref.offset + 24, sl.ref.bid.value);
        resealBlock(bad, sl);
        EXPECT_NE(readAll(bad).find("contains itself"), std::string::npos) << readAll(bad);
    }
}

// Random damage, checksums left as they are or repaired: any outcome but a
// crash or a hang will do (AddressSanitizer watches the reads).
TEST(DamagedFile, RandomDamageNeverCrashes)
{
    const Bytes& whole = fixture();
    MemoryFile file(whole);
    NodeDatabase db(file);
    std::vector<std::pair<std::uint64_t, PageType>> pages;
    db.nodeTree().walk([&](const BlockRef& r, const BTreePage&) { pages.emplace_back(r.offset, PageType::Nbt); });
    db.blockTree().walk([&](const BlockRef& r, const BTreePage&) { pages.emplace_back(r.offset, PageType::Bbt); });
    std::mt19937 rng(5);
    for (int round = 0; round < 120; ++round) {
        Bytes bad = whole;
        auto [page, type] = pages[rng() % pages.size()];
        for (int k = 0; k < 3; ++k)
            bad[page + rng() % 496] = static_cast<std::byte>(rng());
        reseal(bad, page, type);
        readAll(bad);
        bad = whole;
        bad[rng() % bad.size()] = static_cast<std::byte>(rng());
        readAll(bad);
    }
}

}  // namespace
