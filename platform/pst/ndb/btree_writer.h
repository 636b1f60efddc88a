#pragma once
// Writing one B-tree (BBT or NBT) of a file at each commit. The leaf pages of
// the last commit are kept by reference; a commit rewrites only the leaves
// whose key range holds a key changed since, and the index pages whose
// children changed: an index page lists a run of the level below whose
// length may change (up to a full page, then it splits), so that a leaf
// added or dropped changes its parent alone, not every page after it. Each
// changed key finds its leaf, and each level is changed in place where it
// changed: the parts of the tree between the changes are not visited. A
// commit so costs what changed, not what the tree holds.
//
// Pages are never rewritten in place: replaced pages are handed back to be
// freed, and new pages go wherever the sink puts them.

#include "platform/pst/ndb/btree.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace pst::ndb {

class BTreeWriter {
public:
    explicit BTreeWriter(PageType tree) : m_tree(tree) {}

    // One page of the committed tree, in the order BTreeReader::walk gives them.
    void addCommittedPage(const BlockRef& ref, const BTreePage& page);
    // Every page of the tree as last written or read.
    std::vector<BlockRef> pages() const;

    // A key was added, changed or removed since the last write.
    void touch(std::uint64_t key) { m_touched.push_back(key); }
    bool changed() const { return !m_touched.empty() || m_leaves.empty(); }

    // Fills a leaf page with every entry whose key lies in [low, high), in key order.
    using Collect = std::function<void(std::uint64_t low, std::uint64_t high, BTreePage& leaf)>;
    using FreePage = std::function<void(const BlockRef&)>;
    static constexpr std::uint64_t kNoKey = std::numeric_limits<std::uint64_t>::max();

    // Writes the changed leaves and the index, and returns the new root.
    BlockRef write(const Collect& collect, const PageSink& writePage, const FreePage& freePage);

    // Calls visit(low, high, ref) for each leaf of the last write whose key
    // range [low, high) meets [from, to), in key order. The first leaf's range
    // starts at 0, the last one's ends at kNoKey. While write() runs, these
    // are the leaves it replaces.
    template <typename Visit>
    void forEachLeaf(std::uint64_t from, std::uint64_t to, Visit&& visit) const
    {
        if (m_leaves.empty() || from >= to)
            return;
        auto it = std::upper_bound(m_leaves.begin() + 1, m_leaves.end(), from,
                                   [](std::uint64_t key, const Leaf& leaf) { return key < leaf.firstKey; });
        for (auto i = static_cast<std::size_t>(it - m_leaves.begin()) - 1; i < m_leaves.size(); ++i) {
            const std::uint64_t low = i == 0 ? 0 : m_leaves[i].firstKey;
            if (low >= to)
                break;
            visit(low, i + 1 < m_leaves.size() ? m_leaves[i + 1].firstKey : kNoKey, m_leaves[i].ref);
        }
    }

private:
    struct Leaf {
        std::uint64_t firstKey = 0;  // of its first entry; 0 for the empty tree's one leaf
        BlockRef ref;
    };
    void writeLeaves(std::uint64_t low, std::uint64_t high, const Collect& collect, const PageSink& writePage,
                     std::vector<Leaf>& out) const;

    // An index page: its key and place, and the run of entries of the level
    // below (from `first`) that it lists.
    struct IndexPage {
        BlockRef ref;
        std::uint64_t firstKey = 0;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // Entries [oldBegin, oldEnd) of a level, by their places before the
    // write, gave way to `count` new ones.
    struct Splice {
        std::size_t oldBegin = 0, oldEnd = 0, count = 0;
    };
    // Writes index pages at `depth` again where the level below changed as
    // `below` says, in place; returns the changes of this level.
    std::vector<Splice> spliceIndexLevel(std::size_t depth, const std::vector<Splice>& below, const PageSink& writePage,
                                         const FreePage& freePage);
    // Writes new index pages over entries [begin, end) of the level below `depth`.
    std::vector<IndexPage> writeIndexPages(std::size_t depth, std::size_t begin, std::size_t end,
                                           const PageSink& writePage) const;
    std::size_t entriesBelow(std::size_t depth) const;
    std::pair<std::uint64_t, BlockRef> entryBelow(std::size_t depth, std::size_t i) const;
    bool indexMatchesLeaves() const;

    PageType m_tree;
    std::vector<Leaf> m_leaves;
    std::vector<std::vector<IndexPage>> m_index;  // by level from 1, each in key order
    bool m_runsPlaced = true;                     // IndexPage::first set (not so for pages read from a file)
    std::vector<std::uint64_t> m_touched;
};

}  // namespace pst::ndb
