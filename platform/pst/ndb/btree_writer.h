#pragma once
// Writing one B-tree (BBT or NBT) of a file at each commit. The leaf pages of
// the last commit are kept by reference; a commit rewrites only the leaves
// whose key range holds a key changed since, and the index pages whose
// children changed. A commit so costs what changed, not what the tree holds.
//
// Pages are never rewritten in place: replaced pages are handed back to be
// freed, and new pages go wherever the sink puts them.

#include "platform/pst/ndb/btree.h"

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

private:
    struct Leaf {
        std::uint64_t firstKey = 0;  // of its first entry; 0 for the empty tree's one leaf
        BlockRef ref;
    };
    void writeLeaves(std::uint64_t low, std::uint64_t high, const Collect& collect, const PageSink& writePage,
                     std::vector<Leaf>& out) const;

    // An index page written by this writer, with the entries it holds.
    struct IndexPage {
        BlockRef ref;
        std::vector<BtIndexEntry> children;
    };

    PageType m_tree;
    std::vector<Leaf> m_leaves;
    std::vector<BlockRef> m_indexPages;
    std::vector<std::vector<IndexPage>> m_index;  // by level from 1; empty when read from the file
    std::vector<std::uint64_t> m_touched;
};

}  // namespace pst::ndb
