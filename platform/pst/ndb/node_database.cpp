#include "platform/pst/ndb/node_database.h"

#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/encoding.h"

#include <algorithm>

namespace pst::ndb {

namespace {

Header readHeader(const File& file)
{
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kUnicodeHeaderSize));
    if (n < 16)
        throw Error::corrupt("HEADER: file of " + hex(file.size()) + " bytes is too short to be a PST");
    Header h = Header::decode(file.readBytes(0, n));
    if (!h.partialCrcValid)
        throw Error::corrupt("HEADER: dwCRCPartial does not match the header");
    if (!h.fullCrcValid)
        throw Error::corrupt("HEADER: dwCRCFull does not match the header");
    if (file.size() < h.root.fileEof)
        throw Error::corrupt("ROOT: ibFileEof " + hex(h.root.fileEof) + " is past the end of the file (" +
                             hex(file.size()) + " bytes): the file is cut short");
    return h;
}

// Outlook shares blocks, even subnode trees within one node, so a block may
// be reached more than once; but never inside itself (a loop), and never so
// often that the node outgrows what the file could hold many times over.
class Visit {
public:
    Visit(NodeDatabase::ReadState& state, BlockId bid, const char* what) : m_state(state), m_key(bid.key())
    {
        if (!bid.isInternal())
            return;
        if (!state.path.insert(m_key).second)
            throw Error::corrupt(std::string(what) + ": block " + hex(bid.value) + " contains itself");
        m_inserted = true;
        if (++state.internalVisits > state.visitBudget)
            throw Error::corrupt(std::string(what) + ": block " + hex(bid.value) +
                                 " is reached more often than the file could hold");
    }
    ~Visit()
    {
        if (m_inserted)
            m_state.path.erase(m_key);
    }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

private:
    NodeDatabase::ReadState& m_state;
    std::uint64_t m_key;
    bool m_inserted = false;
};

}  // namespace

NodeDatabase::NodeDatabase(const File& file) : NodeDatabase(nullptr, file) {}

NodeDatabase::NodeDatabase(std::unique_ptr<File> owned, const File& file)
    : m_owned(std::move(owned)), m_file(file), m_header(readHeader(file))
{
}

NodeDatabase::~NodeDatabase() = default;

std::unique_ptr<NodeDatabase> NodeDatabase::open(const std::filesystem::path& path)
{
    auto file = std::make_unique<DiskFile>(path, DiskFile::Mode::Read);
    const File& ref = *file;
    return std::unique_ptr<NodeDatabase>(new NodeDatabase(std::move(file), ref));
}

BTreeReader NodeDatabase::nodeTree() const { return {m_file, format(), PageType::Nbt, m_header.root.nbt}; }
BTreeReader NodeDatabase::blockTree() const { return {m_file, format(), PageType::Bbt, m_header.root.bbt}; }

std::optional<NbtEntry> NodeDatabase::findNode(NodeId nid) const { return nodeTree().findNode(nid); }
std::vector<NbtEntry> NodeDatabase::listNodes() const { return nodeTree().allNodes(); }
std::optional<BbtEntry> NodeDatabase::findBlock(BlockId bid) const { return blockTree().findBlock(bid); }

Bytes NodeDatabase::readBlock(BlockId bid) const
{
    auto entry = findBlock(bid);
    if (!entry)
        throw Error::corrupt("BBT: block " + hex(bid.value) + " is referenced but not in the BBT");
    return readBlock(*entry);
}

Bytes NodeDatabase::readBlock(const BbtEntry& entry) const
{
    const Geometry& g = Geometry::of(format());
    std::string where = "block " + hex(entry.ref.bid.value) + " at " + hex(entry.ref.offset);
    if (entry.cb > g.maxBlockData())
        throw Error::corrupt(where + ": cb " + hex(entry.cb) + " is larger than a block holds");
    Bytes raw = m_file.readBytes(entry.ref.offset, blockSize(entry.cb, g.blockTrailerSize));
    if (std::string problem = blockProblem(raw, format(), entry.ref.bid, entry.ref.offset, entry.cb); !problem.empty())
        throw Error::corrupt(where + ": " + problem);
    raw.resize(entry.cb);
    if (!entry.ref.bid.isInternal())
        decodeData(m_header.crypt, entry.ref.bid.value, raw);
    return raw;
}

NodeContent NodeDatabase::readNode(NodeId nid) const
{
    auto entry = findNode(nid);
    if (!entry)
        throw Error::notFound("NBT: node " + hex(nid.value) + " is not in the file");
    try {
        return readContent(entry->data, entry->sub);
    } catch (const Error& e) {
        throw Error(e.kind(), "node " + hex(nid.value) + ": " + e.what());
    }
}

NodeContent NodeDatabase::readContent(BlockId data, BlockId sub) const
{
    NodeContent content;
    ReadState state;
    state.visitBudget = std::max<std::uint64_t>(4096, m_file.size() / 64);
    state.dataBudget = 16 * m_file.size();
    if (!data.isNull())
        readDataTree(data, content.blocks, 2, state);
    if (!sub.isNull())
        readSubnodes(sub, content.subnodes, 0, state);
    return content;
}

void NodeDatabase::readDataTree(BlockId bid, std::vector<Bytes>& out, int level, ReadState& state) const
{
    Visit visit(state, bid, "data tree");
    Bytes block = readBlock(bid);
    if (!bid.isInternal()) {
        state.dataBytes += block.size();
        if (state.dataBytes > state.dataBudget)
            throw Error::corrupt("data tree: block " + hex(bid.value) + " takes the node past the size of the file");
        out.push_back(std::move(block));
        return;
    }
    DataTreeBlock tree = DataTreeBlock::decode(block, format());
    if (tree.level > level)
        throw Error::corrupt("XBLOCK " + hex(bid.value) + ": cLevel " + hex(tree.level) + " inside a level " +
                             hex(unsigned(level) + 1) + " tree");
    std::uint64_t before = state.dataBytes;
    for (BlockId child : tree.children) {
        if (tree.level == 1 && child.isInternal())
            throw Error::corrupt("XBLOCK " + hex(bid.value) + ": child " + hex(child.value) + " is not a data block");
        if (tree.level == 2 && !child.isInternal())
            throw Error::corrupt("XXBLOCK " + hex(bid.value) + ": child " + hex(child.value) + " is not an XBLOCK");
        readDataTree(child, out, tree.level - 1, state);
    }
    std::uint64_t total = state.dataBytes;
    if (total - before != tree.totalSize)
        throw Error::corrupt("XBLOCK " + hex(bid.value) + ": lcbTotal " + hex(tree.totalSize) + ", its blocks hold " +
                             hex(total - before));
}

void NodeDatabase::readSubnodes(BlockId bid, std::map<std::uint32_t, NodeContent>& out, int nesting,
                                ReadState& state, int level) const
{
    if (nesting > kMaxSubnodeNesting)
        throw Error::corrupt("SLBLOCK " + hex(bid.value) + ": subnodes nest deeper than any real file");
    if (!bid.isInternal())
        throw Error::corrupt("bidSub " + hex(bid.value) + " is not an internal block");
    Visit visit(state, bid, "subnode tree");
    SubnodeBlock block = SubnodeBlock::decode(readBlock(bid), format());
    if (level >= 0 && block.level != level)
        throw Error::corrupt("SIBLOCK child " + hex(bid.value) + " is not an SLBLOCK");
    for (const SubnodeEntry& e : block.entries) {
        if (block.level == 1) {
            readSubnodes(e.data, out, nesting, state, 0);
            continue;
        }
        if (out.count(e.nid.value))
            throw Error::corrupt("SLBLOCK " + hex(bid.value) + ": subnode " + hex(e.nid.value) + " appears twice");
        NodeContent& content = out[e.nid.value];
        if (!e.data.isNull())
            readDataTree(e.data, content.blocks, 2, state);
        if (!e.sub.isNull())
            readSubnodes(e.sub, content.subnodes, nesting + 1, state);
    }
}

}  // namespace pst::ndb
