// The references a transaction counts on the blocks of its file: a block
// taken by one more tree, or given back by one.

#include "platform/pst/ndb/write_transaction.h"

namespace pst::ndb {

// A committed block standing for one of a node's blocks: one reference more.
BlockId WriteTransaction::reuseBlock(BlockId bid, std::size_t& size)
{
    std::optional<BbtEntry> found = bid.isInternal() ? std::nullopt : m_blocks.find(bid.key());
    if (!found)
        throw Error::invalid("block " + hex(bid.value) + " to reuse is no data block of the file");
    BbtEntry& e = *found;
    if (e.refCount == 0xFFFF)
        throw Error::invalid("block " + hex(bid.value) + " has as many references as a block can count");
    ++e.refCount;
    m_blocks.put(e);
    m_changed = true;
    size = e.cb;
    return e.ref.bid;
}

// Drops one reference to a block; a block nobody references leaves the BBT,
// its space is freed (at the next commit) and its children lose a reference.
void WriteTransaction::release(BlockId bid)
{
    if (bid.isNull())
        return;
    std::optional<BbtEntry> found = m_blocks.find(bid.key());
    if (!found)
        return;  // a dangling reference of a damaged file: nothing to free
    BbtEntry& e = *found;
    if (e.refCount > 1)
        --e.refCount;
    m_changed = true;
    if (e.refCount > 1) {
        m_blocks.put(e);
        return;
    }
    BbtEntry gone = e;
    m_blocks.erase(bid.key());
    if (gone.ref.bid.isInternal()) {
        Bytes data = contentReader().readBlock(gone);
        auto type = data.empty() ? 0 : std::to_integer<std::uint8_t>(data[0]);
        if (type == kBlockTypeDataTree) {
            for (BlockId child : DataTreeBlock::decode(data, Format::Unicode).children)
                release(child);
        } else {
            SubnodeBlock block = SubnodeBlock::decode(data, Format::Unicode);
            for (const SubnodeEntry& s : block.entries) {
                release(s.data);
                release(s.sub);
            }
        }
    }
    m_map.free(gone.ref.offset, blockSize(gone.cb, G.blockTrailerSize));
}

}  // namespace pst::ndb
