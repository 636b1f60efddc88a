#include "platform/pst/ndb/write_transaction.h"

#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/btree.h"
#include "platform/pst/ndb/encoding.h"
#include "platform/pst/ndb/page_trailer.h"

#include <algorithm>
#include <cstring>

namespace pst::ndb {

namespace {

const Geometry& G = kUnicodeGeometry;

std::uint64_t sectionsOf(const Header& h)
{
    std::uint64_t eof = h.root.fileEof;
    if (eof < kFirstAMapOffset + kSectionSize || (eof - kFirstAMapOffset) % kSectionSize != 0)
        throw Error::corrupt("ROOT: ibFileEof " + hex(eof) + " does not end a whole AMap section");
    std::uint64_t sections = (eof - kFirstAMapOffset) / kSectionSize;
    if (h.root.amapLast != sectionOffset(sections - 1))
        throw Error::corrupt("ROOT: ibAMapLast " + hex(h.root.amapLast) + " is not the last AMap before ibFileEof");
    return sections;
}

// The DList page of a new file (MS-PST 2.2.2.7.4): no entries.
Bytes emptyDListPage(std::uint64_t bid)
{
    Bytes page(kPageSize);
    sealPage(page, PageType::DList, bid, kDListOffset);
    return page;
}

}  // namespace

WriteTransaction::WriteTransaction(File& file, Header header)
    : m_file(file), m_header(std::move(header)), m_blocks(file), m_nodes(file)
{
}

WriteTransaction::~WriteTransaction() = default;

std::unique_ptr<WriteTransaction> WriteTransaction::open(File& file)
{
    Header header = Header::read(file);
    if (header.format != Format::Unicode)
        throw Error::unsupported("this store writes Unicode PST files only; the file is ANSI");
    std::unique_ptr<WriteTransaction> tx(new WriteTransaction(file, std::move(header)));
    tx->loadTrees();
    std::uint64_t sections = sectionsOf(tx->m_header);
    bool valid = tx->m_header.root.amapValid != 0;
    if (valid) {
        try {
            tx->m_map = AllocationMap::read(file, sections);
        } catch (const Error&) {
            valid = false;  // a damaged map page is rebuilt like maps marked invalid
        }
    }
    if (!valid) {
        // A transaction that died appended past ibFileEof. That space is
        // free; mapping it, instead of leaving it after the end, makes the
        // repaired file's ibFileEof its size again.
        const std::uint64_t size = file.size();
        if (size > tx->m_header.root.fileEof)
            sections = std::max(sections, (size - kFirstAMapOffset + kSectionSize - 1) / kSectionSize);
        tx->m_map = AllocationMap(sections);
        tx->rebuildMaps();
    }
    return tx;
}

std::unique_ptr<WriteTransaction> WriteTransaction::create(File& file)
{
    if (file.size() != 0)
        throw Error::invalid("a new store needs an empty file");
    Header header = Header::newUnicode();
    std::unique_ptr<WriteTransaction> tx(new WriteTransaction(file, std::move(header)));
    tx->m_map = AllocationMap(1);
    tx->beginWriting();
    file.write(kDListOffset, emptyDListPage(tx->m_header.nextPageBid++));
    tx->m_changed = true;
    tx->m_repaired = true;  // every map page is still to be written
    tx->commit();
    return tx;
}

void WriteTransaction::loadTrees()
{
    BTreeReader bbt(m_file, Format::Unicode, PageType::Bbt, m_header.root.bbt);
    BTreeReader nbt(m_file, Format::Unicode, PageType::Nbt, m_header.root.nbt);
    bbt.walk([&](const BlockRef& ref, const BTreePage& page) { m_blocks.addCommittedPage(ref, page); });
    nbt.walk([&](const BlockRef& ref, const BTreePage& page) { m_nodes.addCommittedPage(ref, page); });
}

// Every B-tree page and every block the BBT lists is taken; all else is free.
void WriteTransaction::rebuildMaps()
{
    std::vector<BlockRef> pages = m_blocks.pages();
    for (const BlockRef& page : m_nodes.pages())
        pages.push_back(page);
    for (const BlockRef& page : pages)
        if (!m_map.markUsed(page.offset, kPageSize))
            throw Error::corrupt("B-tree page at " + hex(page.offset) + " overlaps other data or lies outside the maps");
    m_blocks.forEach([&](const BbtEntry& e) {
        if (!m_map.markUsed(e.ref.offset, blockSize(e.cb, G.blockTrailerSize)))
            throw Error::corrupt("block " + hex(e.ref.bid.value) + " at " + hex(e.ref.offset) +
                                 " overlaps other data or lies outside the maps");
    });
    m_repaired = true;
}

// The first write of a transaction marks the maps invalid on disk, so that a
// crash before the header switch makes the next opener rebuild them.
void WriteTransaction::beginWriting()
{
    if (m_writing)
        return;
    m_map.rewind();
    m_header.root.amapValid = 0;
    m_file.write(0, m_header.encode());
    m_file.flush();
    m_writing = true;
}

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
std::optional<BlockId> WriteTransaction::editInPlace(BlockId old, const DataEdit& edit, std::vector<PlacedBlock>& written)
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

void WriteTransaction::noteNodeId(NodeId nid)
{
    std::uint32_t& high = m_header.nidHighWater[nid.typeCode()];
    high = std::max(high, nid.index());
}

// A write that failed part way leaves blocks on disk and space in the maps
// that no B-tree entry accounts for; committing after it would make that
// leak durable. So the first failure ends the transaction: every later
// change and commit throws it again, and the file stays at its last commit.
template <typename Change>
void WriteTransaction::change(Change&& apply)
{
    if (m_failure)
        throw Error::io("the store was not changed after a failed write (" + *m_failure + ")");
    try {
        apply();
    } catch (const std::exception& e) {
        m_failure = e.what();
        throw;
    }
}

WrittenBlocks WriteTransaction::putNode(NodeId nid, NodeId parent, const NodeContent& content)
{
    if (nid.value == 0)
        throw Error::invalid("node id 0 is not a node");
    // Content the format cannot hold is refused before anything is written,
    // so it leaves the transaction usable.
    checkContent(content);
    WrittenBlocks written;
    change([&] { written = putNodeUnchecked(nid, parent, content); });
    return written;
}

void WriteTransaction::checkContent(const NodeContent& content)
{
    const std::size_t perX = DataTreeBlock::maxChildren(Format::Unicode);
    if (content.edit) {
        const DataEdit& edit = *content.edit;
        if (!content.blocks.empty() || !content.reused.empty())
            throw Error::invalid("node content gives both blocks and an edit of its data");
        if (edit.blockCount > perX * perX)
            throw Error::invalid("node data of " + std::to_string(edit.blockCount) +
                                 " blocks is larger than a data tree holds");
        for (const auto& [i, block] : edit.blocks) {
            if (i >= edit.blockCount)
                throw Error::invalid("edit of node data changes block " + std::to_string(i) + " of " +
                                     std::to_string(edit.blockCount));
            if (block.size() > G.maxBlockData() || (i + 1 < edit.blockCount && block.size() != kMaxBlockData))
                throw Error::invalid("data block " + std::to_string(i) + " of " + std::to_string(edit.blockCount) +
                                     " holds " + hex(block.size()) + " bytes; all but the last must be full");
        }
    }
    const std::vector<Bytes>& blocks = content.blocks;
    for (const Bytes& block : blocks)
        if (block.size() > G.maxBlockData())
            throw Error::invalid("block of " + hex(block.size()) + " bytes is larger than a block holds");
    // A reused block's entry is empty; its size is checked when it is reused.
    for (std::size_t i = 0; blocks.size() > 1 && i + 1 < blocks.size(); ++i)
        if (blocks[i].size() != kMaxBlockData && (content.reused.empty() || content.reused[i].isNull()))
            throw Error::invalid("data block " + std::to_string(i) + " of " + std::to_string(blocks.size()) +
                                 " holds " + hex(blocks[i].size()) + " bytes; all but the last must be full");
    if (blocks.size() > perX * perX || blocks.size() * kMaxBlockData > 0xFFFFFFFFull)
        throw Error::invalid("node data of " + std::to_string(blocks.size()) + " blocks is larger than a data tree holds");
    if (content.subnodes.size() >
        SubnodeBlock::maxEntries(Format::Unicode, 0) * SubnodeBlock::maxEntries(Format::Unicode, 1))
        throw Error::invalid(std::to_string(content.subnodes.size()) + " subnodes are more than a subnode tree holds");
    for (const auto& [nid, sub] : content.subnodes)
        checkContent(sub);
}

WrittenBlocks WriteTransaction::putNodeUnchecked(NodeId nid, NodeId parent, const NodeContent& content)
{
    beginWriting();
    WrittenBlocks written;
    // The new trees first: a block reused from the old version gains its
    // reference before releasing the old version drops one.
    const std::optional<NbtEntry> old = m_nodes.find(nid.value);
    const BlockId data = content.edit ? editDataTree(old ? old->data : BlockId{}, *content.edit, written.data)
                                      : writeDataTree(content, written.data);
    std::set<std::uint32_t> edited;
    NbtEntry entry{nid, data, writeSubnodeTree(content.subnodes, old ? old->sub : BlockId{}, written, edited), parent};
    if (old) {
        if (!content.edit)  // an edit took the old data tree's place already
            release(old->data);
        releaseSubnodes(old->sub, edited);
    }
    m_nodes.put(entry);
    noteNodeId(nid);
    m_changed = true;
    return written;
}

BlockId WriteTransaction::writeDataBlock(ByteSpan data)
{
    BlockId bid;
    change([&] {
        // The BBT's own reference until a node reuses the block.
        bid = writeBlock(data, false, 1);
    });
    return bid;
}

void WriteTransaction::dropBlock(BlockId bid)
{
    change([&] { release(bid); });
}

void WriteTransaction::removeNode(NodeId nid)
{
    const std::optional<NbtEntry> old = m_nodes.find(nid.value);
    if (!old)
        throw Error::notFound("NBT: node " + hex(nid.value) + " is not in the file");
    change([&] {
        beginWriting();
        release(old->data);
        release(old->sub);
        m_nodes.erase(nid.value);
        m_changed = true;
    });
}

std::optional<NbtEntry> WriteTransaction::findNode(NodeId nid) const
{
    return m_nodes.find(nid.value);
}

std::vector<NbtEntry> WriteTransaction::listNodes() const
{
    std::vector<NbtEntry> out;
    m_nodes.forEach([&](const NbtEntry& e) { out.push_back(e); });
    return out;
}

NodeContent WriteTransaction::readNode(NodeId nid) const
{
    auto entry = findNode(nid);
    if (!entry)
        throw Error::notFound("NBT: node " + hex(nid.value) + " is not in the file");
    return contentReader().read(entry->data, entry->sub);
}

Bytes WriteTransaction::readBlock(BlockId bid) const
{
    const std::optional<BbtEntry> entry = m_blocks.find(bid.key());
    if (!entry)
        throw Error::notFound("BBT: block " + hex(bid.value) + " is not in the file");
    return contentReader().readBlock(*entry);
}

ContentReader WriteTransaction::contentReader() const
{
    return ContentReader(m_file, Format::Unicode, m_header.crypt,
                         [this](BlockId bid) -> std::optional<BbtEntry> { return m_blocks.find(bid.key()); });
}

NodeId WriteTransaction::newNodeId(NodeType type)
{
    std::uint32_t& high = m_header.nidHighWater[static_cast<std::size_t>(type)];
    if (high >= kMaxNodeIndex)
        throw Error::invalid("no node id of type " + hex(static_cast<unsigned>(type)) + " is left");
    return NodeId::make(type, ++high);
}

std::uint32_t WriteTransaction::nextUnique() { return ++m_header.unique; }

BlockRef WriteTransaction::writeTreePage(PageType tree, const BTreePage& page)
{
    std::uint64_t offset = m_map.allocate(kPageSize, true);
    BlockId bid{m_header.nextPageBid++};
    m_file.write(offset, page.encode(tree, bid.value, offset));
    return {bid, offset};
}

void WriteTransaction::writeTrees()
{
    auto sink = [this](PageType tree) {
        return [this, tree](const BTreePage& page) { return writeTreePage(tree, page); };
    };
    auto freePage = [this](const BlockRef& page) { m_map.free(page.offset, kPageSize); };
    if (m_blocks.changed())
        m_header.root.bbt = m_blocks.write(sink(PageType::Bbt), freePage);
    if (m_nodes.changed())
        m_header.root.nbt = m_nodes.write(sink(PageType::Nbt), freePage);
}

void WriteTransaction::writeMaps()
{
    for (const auto& [offset, page] : m_map.takeDirtyPages(m_repaired))
        m_file.write(offset, page);
}

// The file must reach ibFileEof even when the end of the last section is free;
// writing zeros there touches no live data.
void WriteTransaction::extendToEof()
{
    std::uint64_t eof = m_map.fileEof();
    if (m_file.size() < eof)
        m_file.write(eof - kBlockAlign, Bytes(kBlockAlign));
}

void WriteTransaction::switchHeader(bool allMapsWritten)
{
    // The PMaps this store writes have every bit set: once all of them were
    // (a new or repaired file), none is free; new sections add none.
    if (allMapsWritten)
        m_header.root.pmapFree = 0;
    m_header.root.fileEof = m_map.fileEof();
    m_header.root.amapLast = m_map.lastAMapOffset();
    m_header.root.amapFree = m_map.freeBytes();
    m_header.root.amapValid = kAMapValid;
    ++m_header.unique;
    m_file.write(0, m_header.encode());
}

// The order crash safety rests on:
//  1. fAMapValid was cleared on disk and flushed before the first block was
//     written (beginWriting), and data blocks went to free or new space;
//  2. the B-tree pages go to free or new space too: the committed trees stay
//     readable, their pages are only marked for freeing;
//  3. the map pages are rewritten in place: harmless, since the header on
//     disk says they are invalid;
//  4. flush, so that everything the new header points at is durable;
//  5. the header switches to the new roots with fAMapValid set, and is flushed.
// A crash before 5 leaves the old header, the old trees and invalid maps: the
// file as it was, with maps the next opener rebuilds. After 5 it is the new file.
void WriteTransaction::commit()
{
    change([this] { commitUnchecked(); });
}

void WriteTransaction::commitUnchecked()
{
    if (!m_writing && !m_changed && !m_repaired)
        return;
    const bool allMaps = m_repaired;
    beginWriting();                    // 1
    if (m_changed || m_repaired)
        writeTrees();                  // 2
    writeMaps();                       // 3
    extendToEof();
    m_file.flush();                    // 4
    switchHeader(allMaps);             // 5
    m_file.flush();
    m_map.releaseFreed();
    m_writing = false;
    m_changed = false;
    m_repaired = false;
}

}  // namespace pst::ndb
