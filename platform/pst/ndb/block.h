#pragma once
// Blocks (MS-PST 2.2.2.8): data blocks with their BLOCKTRAILER, and the
// internal blocks that make data trees (XBLOCK, XXBLOCK) and subnode trees
// (SLBLOCK, SIBLOCK). Decoders check every count against the block size.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/block_id.h"
#include "platform/pst/ndb/ndb_format.h"
#include "platform/pst/ndb/node_id.h"

#include <string>
#include <vector>

namespace pst::ndb {

struct BlockTrailer {
    std::uint16_t cb = 0;
    std::uint16_t signature = 0;  // wSig
    std::uint32_t crc = 0;        // dwCRC
    std::uint64_t bid = 0;

    static BlockTrailer decodeFrom(ByteSpan block, Format format);  // the trailer is the last bytes of `block`
};

// Why a stored block (blockSize(cb) bytes read at `offset`) is not the block
// `bid` of `cb` bytes: empty when it is. Checks cb, bid, CRC and signature.
std::string blockProblem(ByteSpan block, Format format, BlockId bid, std::uint64_t offset, std::uint16_t cb);

// A whole Unicode block for `data` (already encoded): data, zero padding, trailer.
// REQUIRES data.size() <= kUnicodeGeometry.maxBlockData().
Bytes makeBlock(ByteSpan data, BlockId bid, std::uint64_t offset);
// Writes the Unicode trailer of a block whose `cb` data bytes (and zero
// padding) are already in place; `block` is blockSize(cb) bytes.
void sealBlock(std::span<std::byte> block, std::uint16_t cb, BlockId bid, std::uint64_t offset);

// XBLOCK (level 1) and XXBLOCK (level 2): the children of a data tree.
struct DataTreeBlock {
    std::uint8_t level = 1;         // cLevel
    std::uint32_t totalSize = 0;    // lcbTotal
    std::vector<BlockId> children;  // rgbid

    static DataTreeBlock decode(ByteSpan data, Format format);
    Bytes encode() const;  // Unicode
    static std::size_t maxChildren(Format format);
};

// SLBLOCK (level 0: SLENTRY nid, bidData, bidSub) and SIBLOCK (level 1:
// SIENTRY nid, bid of an SLBLOCK, kept in `data`).
struct SubnodeEntry {
    NodeId nid;
    BlockId data;
    BlockId sub;
    friend bool operator==(const SubnodeEntry&, const SubnodeEntry&) = default;
};

struct SubnodeBlock {
    std::uint8_t level = 0;
    std::vector<SubnodeEntry> entries;

    static SubnodeBlock decode(ByteSpan data, Format format);
    Bytes encode() const;  // Unicode
    static std::size_t maxEntries(Format format, std::uint8_t level);
};

}  // namespace pst::ndb
