#pragma once
// Read access to a PST's node database (MS-PST 2.2): the header, node lookup
// through the NBT, block lookup through the BBT, and the content of a node
// (its data tree and subnode tree) as a NodeContent.
//
// Every structure is checked as it is read (page and block trailers, levels,
// counts, sizes); damage gives pst::Error (Corrupt), never a crash or a loop.
// A NodeDatabase is not safe for use from several threads at once.

#include "platform/pst/ndb/btree.h"
#include "platform/pst/ndb/content_reader.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/header.h"
#include "platform/pst/ndb/node_content.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace pst::ndb {

class NodeDatabase {
public:
    // Borrows `file`, which must outlive the database. Throws pst::Error when
    // the header is not that of a PST this store reads, or is damaged.
    explicit NodeDatabase(const File& file);
    // Opens a file on disk for reading.
    static std::unique_ptr<NodeDatabase> open(const std::filesystem::path& path);
    ~NodeDatabase();
    NodeDatabase(const NodeDatabase&) = delete;
    NodeDatabase& operator=(const NodeDatabase&) = delete;

    const Header& header() const { return m_header; }
    Format format() const { return m_header.format; }
    const File& file() const { return m_file; }
    BTreeReader nodeTree() const;
    BTreeReader blockTree() const;

    std::optional<NbtEntry> findNode(NodeId nid) const;
    // Every node of the NBT, in NID order.
    std::vector<NbtEntry> listNodes() const;
    // Throws pst::Error (NotFound) when the node is absent.
    NodeContent readNode(NodeId nid) const;
    // The content a data tree and a subnode tree make (either may be 0).
    NodeContent readContent(BlockId data, BlockId sub) const;

    std::optional<BbtEntry> findBlock(BlockId bid) const;
    // A block's data, checked against its trailer; external blocks decoded.
    Bytes readBlock(BlockId bid) const;
    // The same for a block whose BBT entry is known.
    Bytes readBlock(const BbtEntry& entry) const;

private:
    NodeDatabase(std::unique_ptr<File> owned, const File& file);
    ContentReader contentReader() const;

    std::unique_ptr<File> m_owned;
    const File& m_file;
    Header m_header;
};

}  // namespace pst::ndb
