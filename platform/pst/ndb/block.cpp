/*
 * Converts blocks between their stored bytes and structs, and tests a stored block against what
 * the caller expects of it. On the way out, makeBlock lays down the data and sealBlock fills in
 * the trailer; on the way in, blockProblem reads that trailer back and recomputes its CRC and
 * signature. The data tree and subnode tree codecs deal only with the data part, so their output
 * still has to go through makeBlock. Decoding takes both formats, while encoding writes the
 * Unicode layout alone.
 */
#include "platform/pst/ndb/block.h"

#include "platform/checksum/crc.h"
#include "platform/pst/ndb/block_ref.h"

#include <cstring>

namespace pst::ndb {

BlockTrailer BlockTrailer::decodeFrom(ByteSpan block, Format format)
{
    const Geometry& g = Geometry::of(format);
    if (block.size() < g.blockTrailerSize)
        throw Error::corrupt("BLOCKTRAILER: block of " + hex(block.size()) + " bytes has no room for it");
    // The trailer is located from the end, so `block` must be cut to its exact stored size: extra
    // bytes behind it would be read as the trailer.
    ByteReader in(block.subspan(block.size() - g.blockTrailerSize), "BLOCKTRAILER");
    BlockTrailer t;
    t.cb = in.u16();
    t.signature = in.u16();
    // The last two fields swap places between formats: CRC then an 8-byte BID in Unicode, a 4-byte
    // BID then CRC in ANSI.
    if (format == Format::Unicode) {
        t.crc = in.u32();
        t.bid = in.u64();
    } else {
        t.bid = in.u32();
        t.crc = in.u32();
    }
    return t;
}

std::string blockProblem(ByteSpan block, Format format, BlockId bid, std::uint64_t offset, std::uint16_t cb)
{
    BlockTrailer t = BlockTrailer::decodeFrom(block, format);
    if (t.cb != cb)
        return "trailer cb " + hex(t.cb) + ", BBT says " + hex(cb);
    // Bit 0 is masked on both sides, so a trailer BID of 0x15 matches an expected 0x14.
    if (BlockId{t.bid}.key() != bid.key())
        return "trailer bid " + hex(t.bid) + ", expected " + hex(bid.value);
    // The CRC covers the `cb` data bytes only, not the padding.
    std::uint32_t crc = checksum::computeCrc(block.first(cb));
    if (crc != t.crc)
        return "trailer dwCRC " + hex(t.crc) + ", computed " + hex(crc);
    // Uses the BID as the trailer holds it, because sealBlock signed that raw value; the caller's
    // may differ in bit 0.
    std::uint16_t sig = computeSignature(offset, t.bid);
    if (t.signature != sig)
        return "trailer wSig " + hex(t.signature) + ", expected " + hex(sig);
    return {};
}

Bytes makeBlock(ByteSpan data, BlockId bid, std::uint64_t offset)
{
    Bytes block(blockSize(data.size(), kUnicodeGeometry.blockTrailerSize));
    std::memcpy(block.data(), data.data(), data.size());
    // The cast keeps the full size only under the header's limit on data.size().
    sealBlock(block, static_cast<std::uint16_t>(data.size()), bid, offset);
    return block;
}

void sealBlock(std::span<std::byte> block, std::uint16_t cb, BlockId bid, std::uint64_t offset)
{
    // In place: every block written is sealed, and a writer per trailer is an allocation per block.
    std::byte* trailer = block.data() + block.size() - kUnicodeGeometry.blockTrailerSize;
    // Fields sit at 0, 2, 4 and 8, which makes 16 bytes. The CRC reads the data, so that must be
    // final before this call.
    storeU16(trailer, cb);
    storeU16(trailer + 2, computeSignature(offset, bid.value));
    storeU32(trailer + 4, checksum::computeCrc(block.first(cb)));
    storeU64(trailer + 8, bid.value);
}

std::size_t DataTreeBlock::maxChildren(Format format)
{
    const Geometry& g = Geometry::of(format);
    // The 8 bytes are the header that encode writes: type, level, count and total size, 1 + 1 + 2
    // + 4.
    return (g.maxBlockData() - 8) / g.idSize;
}

DataTreeBlock DataTreeBlock::decode(ByteSpan data, Format format)
{
    ByteReader in(data, "XBLOCK");
    DataTreeBlock b;
    std::uint8_t type = in.u8();
    b.level = in.u8();
    std::uint16_t count = in.u16();
    b.totalSize = in.u32();
    if (type != kBlockTypeDataTree || (b.level != 1 && b.level != 2))
        throw Error::corrupt("XBLOCK: btype " + hex(type) + " cLevel " + hex(b.level) + " is not a data tree");
    // Checked before the reserve and the loop, so a damaged count cannot drive either. Five
    // Unicode ids need 40 bytes after the header; 39 are refused. An empty tree is refused too,
    // but spare bytes after the ids are accepted.
    if (count == 0 || count * Geometry::of(format).idSize > in.remaining())
        throw Error::corrupt("XBLOCK: cEnt " + hex(count) + " does not fit its " + hex(data.size()) + " bytes");
    b.children.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i)
        b.children.emplace_back(readId(in, format));
    return b;
}

Bytes DataTreeBlock::encode() const
{
    ByteWriter out(8 + 8 * children.size());
    out.u8(kBlockTypeDataTree);
    out.u8(level);
    out.u16(static_cast<std::uint16_t>(children.size()));
    out.u32(totalSize);
    for (BlockId c : children)
        out.u64(c.value);
    return out.take();
}

std::size_t SubnodeBlock::maxEntries(Format format, std::uint8_t level)
{
    const Geometry& g = Geometry::of(format);
    return (g.maxBlockData() - g.subnodeHeaderSize) / (level == 0 ? g.slEntrySize : g.siEntrySize);
}

SubnodeBlock SubnodeBlock::decode(ByteSpan data, Format format)
{
    const Geometry& g = Geometry::of(format);
    ByteReader in(data, "SLBLOCK");
    SubnodeBlock b;
    std::uint8_t type = in.u8();
    b.level = in.u8();
    std::uint16_t count = in.u16();
    if (type != kBlockTypeSubnodeTree || b.level > 1)
        throw Error::corrupt("SLBLOCK: btype " + hex(type) + " cLevel " + hex(b.level) + " is not a subnode tree");
    // Four header bytes are read by now, so the rest of the header depends on the format.
    in.skip(g.subnodeHeaderSize - 4);  // dwPadding
    std::size_t entrySize = b.level == 0 ? g.slEntrySize : g.siEntrySize;
    // Unlike a data tree block, a count of 0 passes here and gives no entries.
    if (count * entrySize > in.remaining())
        throw Error::corrupt("SLBLOCK: cEnt " + hex(count) + " does not fit its " + hex(data.size()) + " bytes");
    b.entries.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        SubnodeEntry e;
        // The nid takes a full id field in the file, but only its low 32 bits are kept.
        e.nid = NodeId{static_cast<std::uint32_t>(readId(in, format))};
        e.data = BlockId{readId(in, format)};
        // Level 1 entries have no third field; reading one would shift every later entry. Their
        // `sub` stays null.
        if (b.level == 0)
            e.sub = BlockId{readId(in, format)};
        b.entries.push_back(e);
    }
    return b;
}

Bytes SubnodeBlock::encode() const
{
    // 24 is a leaf entry's three 8-byte fields; level 1 entries write 16, so there it is an upper
    // bound.
    ByteWriter out(8 + 24 * entries.size());
    out.u8(kBlockTypeSubnodeTree);
    out.u8(level);
    out.u16(static_cast<std::uint16_t>(entries.size()));
    out.u32(0);
    for (const SubnodeEntry& e : entries) {
        out.u64(e.nid.value);
        out.u64(e.data.value);
        if (level == 0)
            out.u64(e.sub.value);
    }
    return out.take();
}

}  // namespace pst::ndb
