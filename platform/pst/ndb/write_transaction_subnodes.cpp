// The subnode trees of a transaction: SLBLOCKs and SIBLOCKs written, looked
// into and released around the subnodes an edit keeps.

#include "platform/pst/ndb/write_transaction.h"

#include <algorithm>

namespace pst::ndb {

BlockId WriteTransaction::writeSubnodeTree(const std::map<std::uint32_t, NodeContent>& subnodes, BlockId old,
                                           WrittenBlocks& written, std::set<std::uint32_t>& edited)
{
    if (subnodes.empty())
        return {};  // never an SLBLOCK without entries
    std::size_t perSl = SubnodeBlock::maxEntries(Format::Unicode, 0);
    std::vector<SubnodeBlock> leaves;
    for (const auto& [nid, content] : subnodes) {
        if (leaves.empty() || leaves.back().entries.size() == perSl)
            leaves.emplace_back();
        SubnodeEntry e;
        e.nid = NodeId{nid};
        if (!content.edit) {
            e.data = writeDataTree(content, written.subnodes[nid]);
        } else {
            bool own = false;
            const std::optional<SubnodeEntry> current = findSubnode(old, nid, own);
            if (current && own) {
                // Its data tree passes to the new version; releasing the old
                // subnode tree must leave it alone.
                e.data = editDataTree(current->data, *content.edit, written.subnodes[nid]);
                edited.insert(nid);
            } else {
                // Absent, or shared with another tree: the old tree keeps
                // its references and the new version takes its own.
                e.data = writeDataTree(wholeContent(current ? current->data : BlockId{}, *content.edit),
                                       written.subnodes[nid]);
            }
        }
        WrittenBlocks nested;  // nested subnodes are written whole
        std::set<std::uint32_t> none;
        e.sub = writeSubnodeTree(content.subnodes, {}, nested, none);
        noteNodeId(e.nid);
        leaves.back().entries.push_back(e);
    }
    if (leaves.size() == 1)
        return writeBlock(leaves.front().encode(), true);
    SubnodeBlock top;
    top.level = 1;
    for (const SubnodeBlock& leaf : leaves)
        top.entries.push_back({leaf.entries.front().nid, writeBlock(leaf.encode(), true), {}});
    return writeBlock(top.encode(), true);
}

std::optional<SubnodeEntry> WriteTransaction::findSubnode(BlockId sl, std::uint32_t nid, bool& own) const
{
    own = true;
    for (int level = 0; !sl.isNull() && level < 2; ++level) {
        own = own && blockEntry(sl).refCount == 2;
        const SubnodeBlock block = SubnodeBlock::decode(readBlock(sl), Format::Unicode);
        const auto after = std::upper_bound(block.entries.begin(), block.entries.end(), nid,
                                            [](std::uint32_t id, const SubnodeEntry& e) { return id < e.nid.value; });
        if (after == block.entries.begin())
            return std::nullopt;
        const SubnodeEntry& e = *std::prev(after);
        if (block.level == 0)
            return e.nid.value == nid ? std::optional<SubnodeEntry>(e) : std::nullopt;
        sl = e.data;
    }
    return std::nullopt;
}

void WriteTransaction::releaseSubnodes(BlockId sl, const std::set<std::uint32_t>& edited)
{
    // The edited subnodes were found through blocks of this tree alone: a
    // shared block holds none of them and is released as usual.
    if (edited.empty() || sl.isNull() || blockEntry(sl).refCount != 2) {
        release(sl);
        return;
    }
    const SubnodeBlock block = SubnodeBlock::decode(readBlock(sl), Format::Unicode);
    const BbtEntry e = blockEntry(sl);
    m_blocks.erase(sl.key());
    m_map.free(e.ref.offset, blockSize(e.cb, G.blockTrailerSize));
    m_changed = true;
    for (const SubnodeEntry& s : block.entries) {
        if (block.level == 1) {
            releaseSubnodes(s.data, edited);
            continue;
        }
        if (edited.count(s.nid.value) == 0)
            release(s.data);
        release(s.sub);
    }
}

}  // namespace pst::ndb
