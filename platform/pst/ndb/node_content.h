#pragma once
// What the layers above the node database see of a node: its data stream,
// split into the blocks it is stored in, and its subnodes (MS-PST 2.2.2.8.3.2,
// 2.2.2.8.3.3). Reading a node yields a NodeContent; writing a node takes one.
//
// The block split matters to the heap-on-node, whose pages are the node's data
// blocks (MS-PST 2.3.1); other data is split into full blocks by fromStream().

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/block_id.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace pst::ndb {

// Most data one block holds: 8,192 bytes less the 16-byte block trailer.
inline constexpr std::size_t kMaxBlockData = 8176;

struct NodeContent {
    std::vector<Bytes> blocks;                      // each at most kMaxBlockData (8,180 read from ANSI files); none: no data
    std::map<std::uint32_t, NodeContent> subnodes;  // by subnode id (NID)
    // Empty, or one per block when writing: a block of the committed file
    // that holds that block's bytes unchanged, so that a large node changed
    // at its end is written without its unchanged blocks (their entry in
    // `blocks` is then left empty). Null ids mark blocks to write.
    std::vector<BlockId> reused;

    std::size_t dataSize() const;
    Bytes joined() const;
    static NodeContent fromStream(ByteSpan data);

    friend bool operator==(const NodeContent&, const NodeContent&) = default;
};

// The data blocks a node was written in (its own and its subnodes' by
// subnode id), so that its next version can name the unchanged ones in
// NodeContent::reused.
struct WrittenBlocks {
    std::vector<BlockId> data;
    std::map<std::uint32_t, std::vector<BlockId>> subnodes;
};

// Reads one data block of the file back (decoded), for a builder that keeps
// its unchanged blocks on disk instead of in memory.
using BlockReader = std::function<Bytes(BlockId)>;

}  // namespace pst::ndb
