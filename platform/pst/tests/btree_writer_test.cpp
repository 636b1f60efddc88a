// Commits that rewrite only the changed parts of the B-trees: after every
// commit a fresh reader must find exactly the nodes and blocks the writer has,
// and pstcheck must pass (key order, index keys equal to their child's first
// key, reference counts, maps covering every page).

#include "platform/pst/ndb/node_database.h"
#include "platform/pst/ndb/write_transaction.h"
#include "platform/pst/tests/ndb_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace pst;
using namespace pst::ndb;
using ndb_test::contentOfSize;
using ndb_test::pstcheckFindings;

namespace {

NodeId message(std::uint32_t i)
{
    return NodeId::make(NodeType::NormalMessage, 0x10000 + i);
}

// One commit's changes: nodes to put (with a content size) and to remove.
struct Round {
    std::vector<std::pair<std::uint32_t, std::size_t>> put;
    std::vector<std::uint32_t> remove;
};

Round putRange(std::uint32_t first, std::uint32_t count, std::size_t size)
{
    Round r;
    for (std::uint32_t i = first; i < first + count; ++i)
        r.put.emplace_back(i, size);
    return r;
}

Round removeRange(std::uint32_t first, std::uint32_t count, std::uint32_t step = 1)
{
    Round r;
    for (std::uint32_t i = first; i < first + count * step; i += step)
        r.remove.push_back(i);
    return r;
}

// Nodes 0 to count - 1, each with a little data, committed.
void putMessages(WriteTransaction& tx, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        tx.putNode(message(i), NodeId{0x122}, contentOfSize(10, i));
    tx.commit();
}

}  // namespace

TEST(IncrementalBTree, EveryCommitReadsBackWhole)
{
    const struct {
        const char* name;
        std::vector<Round> rounds;
    } cases[] = {
        {"appends only", {putRange(0, 40, 100), putRange(40, 40, 100), putRange(80, 1, 100), putRange(81, 300, 50)}},
        {"removals in the middle empty whole leaves",
         {putRange(0, 400, 20), removeRange(100, 60), removeRange(10, 18, 5)}},
        {"replacing nodes frees and adds blocks", {putRange(0, 200, 9000), putRange(50, 20, 30), putRange(0, 200, 10)}},
        {"keys below the first leaf", {putRange(500, 100, 10), putRange(0, 30, 10), putRange(250, 10, 10)}},
        {"everything removed and added again", {putRange(0, 100, 10), removeRange(0, 100), putRange(0, 5, 10)}},
        {"a commit with nothing changed", {putRange(0, 50, 10), Round{}, putRange(50, 1, 10)}},
        {"three index levels changed at both ends and in the middle",
         {putRange(0, 9000, 10), removeRange(3000, 400), putRange(0, 30, 12), putRange(9000, 600, 10),
          removeRange(6000, 300, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file;
        auto tx = WriteTransaction::create(file);
        std::map<std::uint32_t, NodeContent> expected;
        for (std::size_t r = 0; r < c.rounds.size(); ++r) {
            SCOPED_TRACE("commit " + std::to_string(r + 1));
            for (const auto& [i, size] : c.rounds[r].put) {
                NodeContent content = contentOfSize(size, i * 31 + static_cast<std::uint32_t>(r));
                tx->putNode(message(i), NodeId{0x122}, content);
                expected[message(i).value] = std::move(content);
            }
            for (std::uint32_t i : c.rounds[r].remove) {
                tx->removeNode(message(i));
                expected.erase(message(i).value);
            }
            tx->commit();

            NodeDatabase db(file);
            std::map<std::uint32_t, NodeContent> found;
            for (const NbtEntry& e : db.listNodes())
                if (e.nid.type() == NodeType::NormalMessage)
                    found[e.nid.value] = db.readNode(e.nid);
            ASSERT_EQ(found.size(), expected.size());
            EXPECT_TRUE(found == expected);
            ASSERT_EQ(pstcheckFindings(file.data()), "");
        }
    }
}

// A commit after many appends writes a few pages, not the whole tree again.
TEST(IncrementalBTree, SmallCommitWritesFewPages)
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    putMessages(*tx, 3000);
    const std::uint64_t pagesBefore = tx->header().nextPageBid;
    tx->putNode(message(3000), NodeId{0x122}, contentOfSize(10, 3000));
    tx->commit();
    // 3,000 nodes and blocks fill about 350 leaf pages; one more changes one
    // leaf of each tree and the index pages above (about one per 20 leaves).
    EXPECT_LE(tx->header().nextPageBid - pagesBefore, 30u);
    EXPECT_EQ(pstcheckFindings(file.data()), "");
}

// A tree read from the file is changed in place like one this writer wrote:
// at its start, in its middle and at its end, a few pages each.
TEST(IncrementalBTree, ReopenedTreeChangesInPlace)
{
    MemoryFile file;
    putMessages(*WriteTransaction::create(file), 9000);
    auto tx = WriteTransaction::open(file);
    const std::uint64_t pagesBefore = tx->header().nextPageBid;
    for (std::uint32_t i : {0u, 4500u, 9000u})
        tx->putNode(message(i), NodeId{0x122}, contentOfSize(12, i + 1));
    tx->removeNode(message(4501));
    tx->commit();
    EXPECT_LE(tx->header().nextPageBid - pagesBefore, 40u);
    EXPECT_EQ(pstcheckFindings(file.data()), "");
    NodeDatabase db(file);
    EXPECT_EQ(db.readNode(message(4500)), contentOfSize(12, 4501));
    EXPECT_FALSE(db.findNode(message(4501)).has_value());
    EXPECT_EQ(db.listNodes().size(), tx->listNodes().size());
}
