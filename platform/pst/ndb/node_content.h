#pragma once
// What the layers above the node database see of a node: its data stream,
// split into the blocks it is stored in, and its subnodes (MS-PST 2.2.2.8.3.2,
// 2.2.2.8.3.3). Reading a node yields a NodeContent; writing a node takes one.
//
// The block split matters to the heap-on-node, whose pages are the node's data
// blocks (MS-PST 2.3.1); other data is split into full blocks by fromStream().

#include "platform/pst/bytes.h"

#include <cstdint>
#include <map>

namespace pst::ndb {

// Most data one block holds: 8,192 bytes less the 16-byte block trailer.
inline constexpr std::size_t kMaxBlockData = 8176;

struct NodeContent {
    std::vector<Bytes> blocks;                      // each at most kMaxBlockData (8,180 read from ANSI files); none: no data
    std::map<std::uint32_t, NodeContent> subnodes;  // by subnode id (NID)

    std::size_t dataSize() const;
    Bytes joined() const;
    static NodeContent fromStream(ByteSpan data);

    friend bool operator==(const NodeContent&, const NodeContent&) = default;
};

}  // namespace pst::ndb
