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
#include <optional>
#include <vector>

namespace pst::ndb {

// Most data one block holds: 8,192 bytes less the 16-byte block trailer.
inline constexpr std::size_t kMaxBlockData = 8176;

// A new version of a node's data made of its current version's blocks with a
// few written anew: a large node changed in places (a table grown at its end)
// is then written at the cost of what changed, its unchanged blocks and the
// data-tree blocks that list only them staying where they are.
struct DataEdit {
    std::size_t blockCount = 0;  // of the new version; not below the current one's
    std::map<std::size_t, Bytes>
        blocks;  // by index, those written anew: every one past the current version's among them

    friend bool operator==(const DataEdit&, const DataEdit&) = default;
};

// A node's data made block by block (make(i) gives block i): all of it, or
// the `changed` blocks as an edit of the version in the file.
template <typename Make>
std::vector<Bytes> makeBlocks(std::size_t count, Make&& make)
{
    std::vector<Bytes> blocks;
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        blocks.push_back(make(i));
    return blocks;
}
template <typename Make>
DataEdit makeEdit(std::size_t count, const std::vector<std::size_t>& changed, Make&& make)
{
    DataEdit edit;
    edit.blockCount = count;
    for (std::size_t i : changed)
        edit.blocks.emplace(i, make(i));
    return edit;
}

struct NodeContent {
    std::vector<Bytes> blocks;  // each at most kMaxBlockData (8,180 read from ANSI files); none: no data
    std::map<std::uint32_t, NodeContent> subnodes;  // by subnode id (NID)
    // Empty, or one per block when writing: a block of the committed file
    // that holds that block's bytes unchanged, so that a large node changed
    // at its end is written without its unchanged blocks (their entry in
    // `blocks` is then left empty). Null ids mark blocks to write.
    std::vector<BlockId> reused;
    // Instead of `blocks` and `reused`: the data as an edit of the node's (or
    // the subnode's) current version in the file.
    std::optional<DataEdit> edit;

    std::size_t dataSize() const;
    Bytes joined() const;
    static NodeContent fromStream(ByteSpan data);

    friend bool operator==(const NodeContent&, const NodeContent&) = default;
};

// One data block of a node as written: its index in the node's data and its id.
struct PlacedBlock {
    std::size_t index = 0;
    BlockId bid;
    friend bool operator==(const PlacedBlock&, const PlacedBlock&) = default;
};

// The data blocks a node was written in (its own and its subnodes' by
// subnode id), so that its next version can name the unchanged ones: every
// block of data given whole, in order; of an edit, only the blocks written
// (the others kept the ones they had).
struct WrittenBlocks {
    std::vector<PlacedBlock> data;
    std::map<std::uint32_t, std::vector<PlacedBlock>> subnodes;
};

// Reads one data block of the file back (decoded), for a builder that keeps
// its unchanged blocks on disk instead of in memory.
using BlockReader = std::function<Bytes(BlockId)>;

}  // namespace pst::ndb
