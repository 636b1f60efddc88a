#pragma once
// Reading the BBT and NBT (MS-PST 2.2.2.7.7): lookups that descend from the
// root, and a walk over every page. Each child must sit one level below its
// parent and no page may be visited twice, so a damaged tree gives an error
// instead of a loop.

#include "platform/pst/ndb/btree_page.h"
#include "platform/pst/ndb/file.h"

#include <functional>
#include <optional>

namespace pst::ndb {

class BTreeReader {
public:
    // Borrows `file`, which must outlive the reader. `tree` is Bbt or Nbt.
    BTreeReader(const File& file, Format format, PageType tree, BlockRef root)
        : m_file(file), m_format(format), m_tree(tree), m_root(root)
    {
    }

    // Reads and checks one page; `level` is the cLevel it must have (-1: any).
    BTreePage readPage(const BlockRef& ref, int level = -1) const;

    // The leaf page entry whose key equals `key` (for the BBT, bit 0 ignored).
    std::optional<BbtEntry> findBlock(BlockId bid) const;
    std::optional<NbtEntry> findNode(NodeId nid) const;

    // Calls `onPage` for every page, parents before their children, in key order.
    void walk(const std::function<void(const BlockRef&, const BTreePage&)>& onPage) const;

    // Convenience walks over every leaf entry.
    std::vector<BbtEntry> allBlocks() const;
    std::vector<NbtEntry> allNodes() const;

private:
    // The leaf page that would hold `key`, or nothing when the tree is empty there.
    std::optional<BTreePage> leafFor(std::uint64_t key) const;

    const File& m_file;
    Format m_format;
    PageType m_tree;
    BlockRef m_root;
};

// Receives each sealed-to-be page (level and entries filled) and returns
// where it wrote it.
using PageSink = std::function<BlockRef(const BTreePage&)>;

}  // namespace pst::ndb
