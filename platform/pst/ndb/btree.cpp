/*
 * Finds entries in an on-disk B-tree and walks all its pages. Both routes start at the root and
 * fetch pages through readPage, which checks a page before its entries are used. Lookups follow
 * one child per level down to a leaf, and the walk visits whole subtrees in order. Nothing is
 * cached, so each call reads its pages from the file again.
 */
#include "platform/pst/ndb/btree.h"

#include "platform/pst/ndb/page_trailer.h"

#include <algorithm>
#include <set>

namespace pst::ndb {

namespace {

const char* treeName(PageType tree)
{
    return tree == PageType::Bbt ? "BBT" : "NBT";
}

}  // namespace

BTreePage BTreeReader::readPage(const BlockRef& ref, int level) const
{
    std::string where = std::string(treeName(m_tree)) + " page " + hex(ref.bid.value) + " at " + hex(ref.offset);
    if (ref.offset % kPageSize != 0 || ref.offset < kFirstAMapOffset)
        throw Error::corrupt(where + ": not a page offset");
    Bytes raw = m_file.readBytes(ref.offset, kPageSize);
    if (std::string problem = pageProblem(raw, m_format, m_tree, ref.offset); !problem.empty())
        throw Error::corrupt(where + ": " + problem);
    PageTrailer t = PageTrailer::decodeFrom(raw, m_format);
    // Compares the whole BID, bit 0 included, unlike findBlock.
    if (t.bid != ref.bid.value)
        throw Error::corrupt(where + ": trailer bid is " + hex(t.bid));
    BTreePage page = BTreePage::decode(raw, m_format, m_tree);
    if (level >= 0 && page.level != level)
        throw Error::corrupt(where + ": cLevel " + hex(page.level) + ", its parent expects " + hex(unsigned(level)));
    return page;
}

std::optional<BTreePage> BTreeReader::leafFor(std::uint64_t key) const
{
    BTreePage page = readPage(m_root);
    while (page.level > 0) {
        // Finds the last child whose key is not above `key`. With keys 10, 20 and 30, a search for
        // 25 stops at 30 and steps back to 20; a search for 5 stops at the first entry, so no leaf
        // can hold it.
        auto it = std::upper_bound(page.index.begin(), page.index.end(), key,
                                   [](std::uint64_t k, const BtIndexEntry& e) { return k < e.key; });
        if (it == page.index.begin())
            return std::nullopt;
        // Demanding exactly one level less each time is what guarantees that the loop ends.
        page = readPage(std::prev(it)->child, page.level - 1);
    }
    return page;
}

std::optional<BbtEntry> BTreeReader::findBlock(BlockId bid) const
{
    auto leaf = leafFor(bid.key());
    if (!leaf)
        return std::nullopt;
    // A linear scan, so a match does not depend on the order of entries within the leaf.
    for (const BbtEntry& e : leaf->blocks)
        if (e.ref.bid.key() == bid.key())
            return e;
    return std::nullopt;
}

std::optional<NbtEntry> BTreeReader::findNode(NodeId nid) const
{
    auto leaf = leafFor(nid.value);
    if (!leaf)
        return std::nullopt;
    for (const NbtEntry& e : leaf->nodes)
        if (e.nid == nid)
            return e;
    return std::nullopt;
}

void BTreeReader::walk(const std::function<void(const BlockRef&, const BTreePage&)>& onPage) const
{
    std::set<std::uint64_t> seen;
    std::function<void(const BlockRef&, int)> visit = [&](const BlockRef& ref, int level) {
        // Offsets are remembered for the whole walk, not just the current path, so a page shared
        // by two parents is refused as well as a true loop.
        if (!seen.insert(ref.offset).second)
            throw Error::corrupt(std::string(treeName(m_tree)) + " page at " + hex(ref.offset) +
                                 " is reached twice: the tree has a loop");
        BTreePage page = readPage(ref, level);
        onPage(ref, page);
        // A leaf has no index entries, which ends the recursion.
        for (const BtIndexEntry& e : page.index)
            visit(e.child, page.level - 1);
    };
    visit(m_root, -1);
}

std::vector<BbtEntry> BTreeReader::allBlocks() const
{
    std::vector<BbtEntry> out;
    walk([&](const BlockRef&, const BTreePage& p) { out.insert(out.end(), p.blocks.begin(), p.blocks.end()); });
    return out;
}

std::vector<NbtEntry> BTreeReader::allNodes() const
{
    std::vector<NbtEntry> out;
    walk([&](const BlockRef&, const BTreePage& p) { out.insert(out.end(), p.nodes.begin(), p.nodes.end()); });
    return out;
}

}  // namespace pst::ndb
