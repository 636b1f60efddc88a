#include "platform/pst/ndb/write_transaction.h"

#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/btree.h"
#include "platform/pst/ndb/page_trailer.h"

#include <algorithm>
#include <cstring>

namespace pst::ndb {

namespace {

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
        throw Error::invalid("node data of " + std::to_string(blocks.size()) +
                             " blocks is larger than a data tree holds");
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

std::uint32_t WriteTransaction::nextUnique()
{
    return ++m_header.unique;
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
    beginWriting();  // 1
    if (m_changed || m_repaired)
        writeTrees();  // 2
    writeMaps();       // 3
    extendToEof();
    m_file.flush();         // 4
    switchHeader(allMaps);  // 5
    m_file.flush();
    m_map.releaseFreed();
    m_writing = false;
    m_changed = false;
    m_repaired = false;
}

}  // namespace pst::ndb
