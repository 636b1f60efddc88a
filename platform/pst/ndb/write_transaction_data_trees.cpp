// The data trees of a transaction: blocks written, XBLOCK and XXBLOCK trees
// built whole or edited in place.

#include "platform/pst/ndb/write_transaction.h"

#include "platform/pst/ndb/encoding.h"

#include <algorithm>
#include <cstring>

namespace pst::ndb {

BlockId WriteTransaction::writeBlock(ByteSpan data, bool internal, std::uint16_t refCount)
{
    if (data.size() > G.maxBlockData())
        throw Error::invalid("block of " + hex(data.size()) + " bytes is larger than a block holds");
    beginWriting();
    BlockId bid{m_header.nextBlockBid | (internal ? kInternalFlag : 0)};
    m_header.nextBlockBid += kBlockIdStep;
    std::size_t size = blockSize(data.size(), G.blockTrailerSize);
    std::uint64_t offset = m_map.allocate(size, false);
    Bytes& block = m_blockBuffer;
    block.resize(size);
    // Outlook encodes external data with the file's bCryptMethod, as it is
    // copied in; internal blocks never.
    if (internal)
        std::memcpy(block.data(), data.data(), data.size());
    else
        encodeData(m_header.crypt, bid.value, data, std::span(block).first(data.size()));
    std::memset(block.data() + data.size(), 0, size - data.size());
    sealBlock(block, static_cast<std::uint16_t>(data.size()), bid, offset);
    m_file.write(offset, block);
    m_blocks.put(BbtEntry{BlockRef{bid, offset}, static_cast<std::uint16_t>(data.size()), refCount});
    m_changed = true;
    return bid;
}

BbtEntry WriteTransaction::blockEntry(BlockId bid) const
{
    const std::optional<BbtEntry> e = m_blocks.find(bid.key());
    if (!e)
        throw Error::corrupt("BBT: block " + hex(bid.value) + " of a node being rewritten is not in the file");
    return *e;
}

// The parent, which the old tree held alone, is freed; its kept children
// pass to the new parent with the reference they have and the others are
// released: what the new version keeps costs nothing.
template <typename Kept>
void WriteTransaction::replaceParent(BlockId parent, const std::vector<BlockId>& children, Kept&& kept)
{
    const BbtEntry e = blockEntry(parent);
    m_blocks.erase(parent.key());
    m_map.free(e.ref.offset, blockSize(e.cb, G.blockTrailerSize));
    m_changed = true;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (!kept(i))
            release(children[i]);
}

std::vector<BlockId> WriteTransaction::dataLeaves(BlockId root) const
{
    if (root.isNull())
        return {};
    if (!root.isInternal())
        return {root};
    const DataTreeBlock tree = DataTreeBlock::decode(readBlock(root), Format::Unicode);
    if (tree.level == 1)
        return tree.children;
    std::vector<BlockId> leaves;
    for (BlockId x : tree.children) {
        const DataTreeBlock xblock = DataTreeBlock::decode(readBlock(x), Format::Unicode);
        if (xblock.level != 1)
            throw Error::corrupt("XXBLOCK " + hex(root.value) + ": child " + hex(x.value) + " is no XBLOCK");
        leaves.insert(leaves.end(), xblock.children.begin(), xblock.children.end());
    }
    return leaves;
}

NodeContent WriteTransaction::wholeContent(BlockId old, const DataEdit& edit) const
{
    const std::vector<BlockId> leaves = dataLeaves(old);
    NodeContent content;
    content.blocks.resize(edit.blockCount);
    content.reused.resize(edit.blockCount);
    for (std::size_t i = 0; i < edit.blockCount; ++i) {
        if (auto it = edit.blocks.find(i); it != edit.blocks.end())
            content.blocks[i] = it->second;
        else if (i < leaves.size())
            content.reused[i] = leaves[i];
        else
            throw Error::invalid("edit of node data names no block " + std::to_string(i) + " past the " +
                                 std::to_string(leaves.size()) + " it has");
    }
    return content;
}

BlockId WriteTransaction::editDataTree(BlockId old, const DataEdit& edit, std::vector<PlacedBlock>& written)
{
    written.clear();
    if (std::optional<BlockId> root = editInPlace(old, edit, written))
        return *root;
    // The reused blocks gain their references before the old tree gives its own back.
    const BlockId root = writeDataTree(wholeContent(old, edit), written);
    release(old);
    // Only the blocks written count as written for an edit.
    std::erase_if(written, [&](const PlacedBlock& b) { return edit.blocks.count(b.index) == 0; });
    return root;
}

// An XBLOCK or XXBLOCK tree that grows (or changes in places) keeps every
// XBLOCK whose leaves all stay: it reads and writes only the XBLOCKs that
// hold a changed leaf, and the top. Nothing else of the old tree is visited,
// so that a large node's next version costs what changed. Returns nothing
// where the old tree is of another shape (one block, shrinking, not laid out
// in full XBLOCKs) or shares a block it would give up with another tree: it
// is then written whole.
std::optional<BlockId> WriteTransaction::editInPlace(BlockId old, const DataEdit& edit,
                                                     std::vector<PlacedBlock>& written)
{
    const std::size_t n = edit.blockCount;
    const std::size_t perX = DataTreeBlock::maxChildren(Format::Unicode);
    if (n <= 1 || old.isNull() || !old.isInternal() || blockEntry(old).refCount != 2)
        return std::nullopt;
    const DataTreeBlock root = DataTreeBlock::decode(readBlock(old), Format::Unicode);
    if (root.level != 1 && root.level != 2)
        return std::nullopt;
    const std::vector<BlockId> oldX = root.level == 2 ? root.children : std::vector<BlockId>{old};
    if (oldX.empty())
        return std::nullopt;
    // Every XBLOCK but the last holds perX leaves when the leaf count the
    // size gives is the one they make: a short XBLOCK before the last would
    // leave fewer leaves than that.
    const std::size_t oldCount = (std::size_t{root.totalSize} + kMaxBlockData - 1) / kMaxBlockData;
    const std::size_t xCount = (n + perX - 1) / perX;
    if (n < oldCount || oldCount <= (oldX.size() - 1) * perX || oldCount > oldX.size() * perX)
        return std::nullopt;
    for (std::size_t i = oldCount; i < n; ++i)
        if (edit.blocks.count(i) == 0)
            throw Error::invalid("edit of node data names no block " + std::to_string(i) + " past the " +
                                 std::to_string(oldCount) + " it has");

    // The old XBLOCKs the new tree does not keep, read before anything is written.
    struct Rewritten {
        std::size_t first = 0, end = 0, oldEnd = 0;
        std::optional<DataTreeBlock> was;
    };
    std::vector<Rewritten> rewrites;
    std::vector<BlockId> xblocks(xCount);
    std::vector<bool> keptX(oldX.size(), false);
    for (std::size_t j = 0; j < xCount; ++j) {
        Rewritten r{j * perX, std::min(n, j * perX + perX), std::min(oldCount, j * perX + perX), std::nullopt};
        const auto change = edit.blocks.lower_bound(r.first);
        const bool changed = change != edit.blocks.end() && change->first < r.end;
        if (j < oldX.size() && !changed && r.end == r.oldEnd) {
            xblocks[j] = oldX[j];
            keptX[j] = true;
            continue;
        }
        if (j < oldX.size()) {
            if (root.level == 2 && blockEntry(oldX[j]).refCount != 2)
                return std::nullopt;
            r.was = j == 0 && root.level == 1 ? root : DataTreeBlock::decode(readBlock(oldX[j]), Format::Unicode);
            if (r.was->level != 1 || r.was->children.size() != r.oldEnd - r.first)
                return std::nullopt;
        }
        rewrites.push_back(std::move(r));
    }

    std::uint64_t total = root.totalSize;
    for (const Rewritten& r : rewrites) {
        const std::size_t j = r.first / perX;
        DataTreeBlock x;
        x.level = 1;
        const std::vector<BlockId> none;
        const std::vector<BlockId>& oldLeaves = r.was ? r.was->children : none;
        if (r.was) {
            x.totalSize = r.was->totalSize;
            total -= r.was->totalSize;
        }
        for (std::size_t i = r.first; i < r.end; ++i) {
            const auto it = edit.blocks.find(i);
            if (it == edit.blocks.end()) {
                if (i + 1 == oldCount && i + 1 < n && blockEntry(oldLeaves[i - r.first]).cb != kMaxBlockData)
                    throw Error::invalid("data block " + std::to_string(i) + " of " + std::to_string(n) +
                                         " is kept short; all but the last must be full");
                x.children.push_back(oldLeaves[i - r.first]);
                continue;
            }
            if (i < r.oldEnd)
                x.totalSize -= blockEntry(oldLeaves[i - r.first]).cb;
            const BlockId bid = writeBlock(it->second, false);
            written.push_back({i, bid});
            x.children.push_back(bid);
            x.totalSize += static_cast<std::uint32_t>(it->second.size());
        }
        total += x.totalSize;
        xblocks[j] = writeBlock(x.encode(), true);
        if (r.was)
            replaceParent(oldX[j], oldLeaves, [&](std::size_t k) { return edit.blocks.count(r.first + k) == 0; });
    }
    if (total > 0xFFFFFFFFull)
        throw Error::invalid("node data of " + std::to_string(total) + " bytes is larger than a data tree holds");
    // A lone XBLOCK kept passes from the node to the new top (or stays its root).
    if (root.level == 2)
        replaceParent(old, oldX, [&](std::size_t j) { return keptX[j]; });
    if (xCount == 1)
        return xblocks.front();
    DataTreeBlock top;
    top.level = 2;
    top.children = std::move(xblocks);
    top.totalSize = static_cast<std::uint32_t>(total);
    return writeBlock(top.encode(), true);
}

BlockId WriteTransaction::writeDataTree(const NodeContent& content, std::vector<PlacedBlock>& written)
{
    const std::vector<Bytes>& blocks = content.blocks;
    if (!content.reused.empty() && content.reused.size() != blocks.size())
        throw Error::invalid("node content names " + std::to_string(content.reused.size()) + " reused blocks for " +
                             std::to_string(blocks.size()) + " blocks");
    written.clear();
    written.reserve(blocks.size());
    std::size_t lastSize = 0;
    auto put = [&](std::size_t i) {
        BlockId bid = !content.reused.empty() && !content.reused[i].isNull() ? reuseBlock(content.reused[i], lastSize)
                                                                             : writeBlock(blocks[i], false);
        if (content.reused.empty() || content.reused[i].isNull())
            lastSize = blocks[i].size();
        if (i + 1 < blocks.size() && lastSize != kMaxBlockData)
            throw Error::invalid("data block " + std::to_string(i) + " of " + std::to_string(blocks.size()) +
                                 " holds " + hex(lastSize) + " bytes; all but the last must be full");
        written.push_back({i, bid});
        return bid;
    };
    if (blocks.empty())
        return {};
    if (blocks.size() == 1)
        return put(0);
    // The shape was checked by checkContent; reused blocks' sizes are checked here.
    std::size_t perX = DataTreeBlock::maxChildren(Format::Unicode);
    std::vector<DataTreeBlock> xblocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % perX == 0)
            xblocks.emplace_back();
        xblocks.back().children.push_back(put(i));
        xblocks.back().totalSize += static_cast<std::uint32_t>(lastSize);
    }
    if (xblocks.size() == 1)
        return writeBlock(xblocks.front().encode(), true);
    DataTreeBlock top;
    top.level = 2;
    for (const DataTreeBlock& x : xblocks) {
        top.children.push_back(writeBlock(x.encode(), true));
        top.totalSize += x.totalSize;
    }
    return writeBlock(top.encode(), true);
}

}  // namespace pst::ndb
