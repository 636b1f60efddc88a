/*
 * Turns a node's two block references into a NodeContent by walking its data tree and,
 * recursively, its subnode tree. Both walks fetch blocks through readBlock, which looks them up,
 * checks them and decodes external ones. They share one ReadState, so the budgets hold for the
 * node and its nested subnodes together. A failed check throws, so a caller gets the whole content
 * or none.
 */
#include "platform/pst/ndb/content_reader.h"

#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/encoding.h"

#include <algorithm>

namespace pst::ndb {

namespace {

// Outlook shares blocks, even subnode trees within one node, so a block may
// be reached more than once; but never inside itself (a loop), and never so
// often that the node outgrows what the file could hold many times over.
class Visit {
public:
    // External blocks hold no references to follow, so they are neither tracked nor counted here.
    Visit(ContentReader::ReadState& state, BlockId bid, const char* what) : m_state(state), m_key(bid.key())
    {
        if (!bid.isInternal())
            return;
        // The key stays in the path only while this Visit lives: a block used twice side by side
        // passes, one reached beneath itself fails.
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
    ContentReader::ReadState& m_state;
    std::uint64_t m_key;
    bool m_inserted = false;
};

}  // namespace

Bytes ContentReader::readBlock(BlockId bid) const
{
    auto entry = m_lookup(bid);
    if (!entry)
        throw Error::corrupt("BBT: block " + hex(bid.value) + " is referenced but not in the BBT");
    return readBlock(*entry);
}

Bytes ContentReader::readBlock(const BbtEntry& entry) const
{
    const Geometry& g = Geometry::of(m_format);
    std::string where = "block " + hex(entry.ref.bid.value) + " at " + hex(entry.ref.offset);
    // Checked before the read, so that a corrupt size does not decide how much is read.
    if (entry.cb > g.maxBlockData())
        throw Error::corrupt(where + ": cb " + hex(entry.cb) + " is larger than a block holds");
    Bytes raw = m_file.readBytes(entry.ref.offset, blockSize(entry.cb, g.blockTrailerSize));
    if (std::string problem = blockProblem(raw, m_format, entry.ref.bid, entry.ref.offset, entry.cb); !problem.empty())
        throw Error::corrupt(where + ": " + problem);
    // The check above takes the block as stored, so decoding waits until after it, and then covers
    // the data without padding and trailer.
    raw.resize(entry.cb);
    if (!entry.ref.bid.isInternal())
        decodeData(m_crypt, entry.ref.bid.value, raw);
    return raw;
}

NodeContent ContentReader::read(BlockId data, BlockId sub) const
{
    NodeContent content;
    ReadState state;
    // The floor governs files under 256 KiB; a file of 1 MiB allows 16384 visits to internal
    // blocks.
    state.visitBudget = std::max<std::uint64_t>(4096, m_file.size() / 64);
    state.dataBudget = 16 * m_file.size();
    if (!data.isNull())
        readDataTree(data, content.blocks, 2, state);
    if (!sub.isNull())
        readSubnodes(sub, content.subnodes, 0, state);
    return content;
}

// `level` is the highest tree level allowed here: 2 at the top, then one less than the parent's,
// which bounds the recursion. Leaves are appended in child order, so `out` keeps the order of the
// data.
void ContentReader::readDataTree(BlockId bid, std::vector<Bytes>& out, int level, ReadState& state) const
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
    DataTreeBlock tree = DataTreeBlock::decode(block, m_format);
    if (tree.level > level)
        throw Error::corrupt("XBLOCK " + hex(bid.value) + ": cLevel " + hex(tree.level) + " inside a level " +
                             hex(unsigned(level) + 1) + " tree");
    // dataBytes runs on over the whole node, so this tree's share is the difference: children of
    // 8000 and 100 bytes need a totalSize of 8100, whatever was read before.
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

// A `level` of -1 accepts a root of either kind; children of a level 1 block must be level 0.
// Those keep `nesting`, as they list subnodes of the same node.
void ContentReader::readSubnodes(BlockId bid, std::map<std::uint32_t, NodeContent>& out, int nesting, ReadState& state,
                                 int level) const
{
    if (nesting > kMaxSubnodeNesting)
        throw Error::corrupt("SLBLOCK " + hex(bid.value) + ": subnodes nest deeper than any real file");
    if (!bid.isInternal())
        throw Error::corrupt("bidSub " + hex(bid.value) + " is not an internal block");
    Visit visit(state, bid, "subnode tree");
    SubnodeBlock block = SubnodeBlock::decode(readBlock(bid), m_format);
    if (level >= 0 && block.level != level)
        throw Error::corrupt("SIBLOCK child " + hex(bid.value) + " is not an SLBLOCK");
    for (const SubnodeEntry& e : block.entries) {
        if (block.level == 1) {
            readSubnodes(e.data, out, nesting, state, 0);
            continue;
        }
        // `out` is shared by all leaves of this subnode tree, so a duplicate in another leaf is
        // found too.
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
