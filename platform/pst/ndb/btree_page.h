#pragma once
// BTPAGE (MS-PST 2.2.2.7.7): one page of the block B-tree (BBT) or the node
// B-tree (NBT). Level 0 holds leaf entries, higher levels BTENTRY index
// entries whose key is the first key of the child page.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/block_ref.h"
#include "platform/pst/ndb/ndb_format.h"
#include "platform/pst/ndb/node_id.h"

#include <vector>

namespace pst::ndb {

// BBTENTRY: where a block is, its size and its reference count.
struct BbtEntry {
    BlockRef ref;
    std::uint16_t cb = 0;
    std::uint16_t refCount = 0;  // cRef
    friend bool operator==(const BbtEntry&, const BbtEntry&) = default;
};

// NBTENTRY: a node, its data block, its subnode tree and its parent.
struct NbtEntry {
    NodeId nid;
    BlockId data;   // bidData
    BlockId sub;    // bidSub
    NodeId parent;  // nidParent
    friend bool operator==(const NbtEntry&, const NbtEntry&) = default;
};

// BTENTRY.
struct BtIndexEntry {
    std::uint64_t key = 0;
    BlockRef child;
};

struct BTreePage {
    std::uint8_t level = 0;           // cLevel
    std::vector<BtIndexEntry> index;  // level > 0
    std::vector<BbtEntry> blocks;     // level 0 of the BBT
    std::vector<NbtEntry> nodes;      // level 0 of the NBT

    std::size_t count() const { return level > 0 ? index.size() : blocks.size() + nodes.size(); }
    std::uint64_t keyAt(std::size_t i) const;

    // REQUIRES page.size() == kPageSize and `tree` is Bbt or Nbt. Throws
    // pst::Error (Corrupt) when the counts do not fit the page.
    static BTreePage decode(ByteSpan page, Format format, PageType tree);
    // A whole sealed Unicode page.
    Bytes encode(PageType tree, std::uint64_t bid, std::uint64_t offset) const;

    // Entries a Unicode page holds at this level.
    static std::size_t capacity(PageType tree, std::uint8_t level);
};

}  // namespace pst::ndb
