/*
 * Answers lookups and reads from the header taken once at construction. Its root references give
 * the node and block trees, for which a reader is made on each call. Reading a node goes from its
 * id to its NBT entry, then hands the entry's data and subnode ids to a content reader, which
 * finds blocks through the block tree.
 */
#include "platform/pst/ndb/node_database.h"

#include <algorithm>

namespace pst::ndb {

NodeDatabase::NodeDatabase(const File& file) : NodeDatabase(nullptr, file) {}

// The header is read while constructing, so a damaged one throws and no database exists; a file
// passed in `owned` is then released by m_owned.
NodeDatabase::NodeDatabase(std::unique_ptr<File> owned, const File& file)
    : m_owned(std::move(owned)), m_file(file), m_header(Header::read(file))
{
}

NodeDatabase::~NodeDatabase() = default;

std::unique_ptr<NodeDatabase> NodeDatabase::open(const std::filesystem::path& path)
{
    auto file = std::make_unique<DiskFile>(path, DiskFile::Mode::Read);
    // Taken before the move, which empties `file` but leaves the DiskFile where it is, so the
    // reference stays good.
    const File& ref = *file;
    return std::unique_ptr<NodeDatabase>(new NodeDatabase(std::move(file), ref));
}

BTreeReader NodeDatabase::nodeTree() const
{
    return {m_file, format(), PageType::Nbt, m_header.root.nbt};
}
BTreeReader NodeDatabase::blockTree() const
{
    return {m_file, format(), PageType::Bbt, m_header.root.bbt};
}

std::optional<NbtEntry> NodeDatabase::findNode(NodeId nid) const
{
    return nodeTree().findNode(nid);
}
std::vector<NbtEntry> NodeDatabase::listNodes() const
{
    return nodeTree().allNodes();
}
std::optional<BbtEntry> NodeDatabase::findBlock(BlockId bid) const
{
    return blockTree().findBlock(bid);
}

Bytes NodeDatabase::readBlock(BlockId bid) const
{
    auto entry = findBlock(bid);
    if (!entry)
        throw Error::corrupt("BBT: block " + hex(bid.value) + " is referenced but not in the BBT");
    return readBlock(*entry);
}

Bytes NodeDatabase::readBlock(const BbtEntry& entry) const
{
    return contentReader().readBlock(entry);
}

NodeContent NodeDatabase::readNode(NodeId nid) const
{
    auto entry = findNode(nid);
    if (!entry)
        throw Error::notFound("NBT: node " + hex(nid.value) + " is not in the file");
    try {
        return readContent(entry->data, entry->sub);
    } catch (const Error& e) {
        // Keeps the error's kind, so callers can still tell damage from an unsupported feature,
        // and adds which node was being read.
        throw Error(e.kind(), "node " + hex(nid.value) + ": " + e.what());
    }
}

NodeContent NodeDatabase::readContent(BlockId data, BlockId sub) const
{
    return contentReader().read(data, sub);
}

ContentReader NodeDatabase::contentReader() const
{
    BTreeReader bbt = blockTree();
    // The lambda captures the tree reader by value because the returned ContentReader outlives the
    // local `bbt`.
    return ContentReader(m_file, format(), m_header.crypt, [bbt](BlockId bid) { return bbt.findBlock(bid); });
}

}  // namespace pst::ndb
