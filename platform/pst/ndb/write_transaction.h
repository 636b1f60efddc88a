#pragma once
// Writing a Unicode PST's node database: put, replace and remove nodes, then
// commit. The way to change a file; see commit() for the order that keeps a
// file whole when the process dies at any point.
//
// Data blocks are written as put() is called, into free or appended space,
// so memory holds the node being written and the B-tree entries changed
// since the last commit; the committed entries are read from the trees'
// pages as they are needed. Nothing live is overwritten: space freed by a replace or a
// remove stays taken until the next commit has switched the header.
//
// After commit() the object may be used for the next transaction. If a call
// throws, the file stays as the last commit left it (the maps marked invalid
// if writing had begun); every later putNode, removeNode and commit throws
// too: drop the object and open the file again.

#include "platform/pst/ndb/allocation_map.h"
#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/btree_index.h"
#include "platform/pst/ndb/btree_page.h"
#include "platform/pst/ndb/content_reader.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/header.h"
#include "platform/pst/ndb/node_content.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace pst::ndb {

class WriteTransaction {
public:
    // Opens an existing Unicode file. When its maps are marked invalid (a
    // crash while writing), they are rebuilt from the B-trees and written at
    // the next commit. Borrows `file`, which must outlive the transaction.
    // Throws pst::Error: Unsupported for ANSI files, Corrupt for damage.
    static std::unique_ptr<WriteTransaction> open(File& file);
    // Writes a new store with no nodes into `file`, which must be empty, and
    // commits it.
    static std::unique_ptr<WriteTransaction> create(File& file);

    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Adds the node or replaces its content and parent. Each block of
    // `content` becomes one data block; every block but the last of a node
    // or subnode with several must be full (kMaxBlockData bytes), as Outlook
    // requires. A reused block must be in the file (committed or written in
    // this transaction); it gains a reference. Throws pst::Error (Invalid)
    // for content the format cannot hold or a reused block that is not there.
    WrittenBlocks putNode(NodeId nid, NodeId parent, const NodeContent& content);
    // Throws pst::Error (NotFound) when the node is absent.
    void removeNode(NodeId nid);

    // A data block written ahead of the node that will hold it, for data too
    // large to keep in memory until the node is put (a big attachment goes
    // in block by block): the node names it in NodeContent::reused. Until a
    // node takes it only the BBT counts the block, so one that no node takes
    // must be given back with dropBlock before the commit, or it would stay
    // in the file unreferenced. Throws as putNode does for a failed write.
    BlockId writeDataBlock(ByteSpan data);
    void dropBlock(BlockId bid);

    std::optional<NbtEntry> findNode(NodeId nid) const;
    std::vector<NbtEntry> listNodes() const;
    // The node as this transaction has it (committed or not).
    NodeContent readNode(NodeId nid) const;
    // One data block as this transaction has it (decoded). Throws pst::Error
    // (NotFound) when no block has that id.
    Bytes readBlock(BlockId bid) const;

    // A NID above every one of this type in use (rgnid, MS-PST 2.2.2.6).
    NodeId newNodeId(NodeType type);
    // The next value of the store's dwUnique counter.
    std::uint32_t nextUnique();

    // Makes everything since the last commit durable, or throws and leaves
    // the file at its last commit.
    void commit();

    const Header& header() const { return m_header; }
    // Whether the maps were rebuilt because the file had them marked invalid.
    bool repairedMaps() const { return m_repaired; }

private:
    // The one format this store writes.
    static constexpr const Geometry& G = kUnicodeGeometry;

    WriteTransaction(File& file, Header header);
    template <typename Change>
    void change(Change&& apply);
    WrittenBlocks putNodeUnchecked(NodeId nid, NodeId parent, const NodeContent& content);
    static void checkContent(const NodeContent& content);
    void commitUnchecked();
    void loadTrees();
    void rebuildMaps();
    void beginWriting();
    // cRef counts the BBT's own reference plus, by default, the one the caller makes.
    BlockId writeBlock(ByteSpan data, bool internal, std::uint16_t refCount = 2);
    BlockId writeDataTree(const NodeContent& content, std::vector<PlacedBlock>& written);
    BlockId reuseBlock(BlockId bid, std::size_t& size);
    // The new version of the data tree rooted at `old`, which it takes the
    // place of (the old tree is released).
    BlockId editDataTree(BlockId old, const DataEdit& edit, std::vector<PlacedBlock>& written);
    std::optional<BlockId> editInPlace(BlockId old, const DataEdit& edit, std::vector<PlacedBlock>& written);
    // The edit as content given whole, its kept blocks reused from the tree at `old`.
    NodeContent wholeContent(BlockId old, const DataEdit& edit) const;
    std::vector<BlockId> dataLeaves(BlockId root) const;
    BlockId writeSubnodeTree(const std::map<std::uint32_t, NodeContent>& subnodes, BlockId old, WrittenBlocks& written,
                             std::set<std::uint32_t>& edited);
    // The subnode's entry in the subnode tree at `sl`; `own` tells whether
    // every block on the way to it belongs to that tree alone.
    std::optional<SubnodeEntry> findSubnode(BlockId sl, std::uint32_t nid, bool& own) const;
    void release(BlockId bid);
    // Releases a subnode tree whose `edited` subnodes' data went to their new versions.
    void releaseSubnodes(BlockId sl, const std::set<std::uint32_t>& edited);
    // The block `parent` gives way to a new one that lists its `children`
    // for which `kept` holds; see the definition.
    template <typename Kept>
    void replaceParent(BlockId parent, const std::vector<BlockId>& children, Kept&& kept);
    BbtEntry blockEntry(BlockId bid) const;
    void noteNodeId(NodeId nid);
    BlockRef writeTreePage(PageType tree, const BTreePage& page);
    void writeTrees();
    void writeMaps();
    void extendToEof();
    void switchHeader(bool allMapsWritten);
    ContentReader contentReader() const;

    File& m_file;
    Header m_header;
    BlockIndex m_blocks;  // by BID key
    NodeIndex m_nodes;    // by NID
    AllocationMap m_map;
    Bytes m_blockBuffer;                   // the block being written, kept to spare an allocation per block
    bool m_writing = false;                // fAMapValid is cleared on disk
    bool m_changed = false;                // B-trees differ from the committed ones
    bool m_repaired = false;               // maps rebuilt and not yet written
    std::optional<std::string> m_failure;  // the write that ended this transaction
};

}  // namespace pst::ndb
