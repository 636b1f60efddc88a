#pragma once
// Reading a node's content: its data tree (MS-PST 2.2.2.8.3.2) and subnode
// tree (2.2.2.8.3.3), block by block, each checked against its trailer.
// Blocks are found through a lookup, so the same reader serves the on-disk
// BBT and a transaction's BBT in memory.

#include "platform/pst/ndb/btree_page.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/node_content.h"

#include <functional>
#include <optional>
#include <unordered_set>

namespace pst::ndb {

using BlockLookup = std::function<std::optional<BbtEntry>(BlockId)>;

class ContentReader {
public:
    // Borrows `file`, which must outlive the reader.
    ContentReader(const File& file, Format format, CryptMethod crypt, BlockLookup lookup)
        : m_file(file), m_format(format), m_crypt(crypt), m_lookup(std::move(lookup))
    {
    }

    // The content a data tree and a subnode tree make (either may be 0).
    NodeContent read(BlockId data, BlockId sub) const;
    // A block's data, checked against its trailer; external blocks decoded.
    Bytes readBlock(BlockId bid) const;
    Bytes readBlock(const BbtEntry& entry) const;

    struct ReadState {
        std::unordered_set<std::uint64_t> path;  // internal blocks from the top down to the one being read
        std::uint64_t internalVisits = 0;
        std::uint64_t visitBudget = 0;
        std::uint64_t dataBytes = 0;
        std::uint64_t dataBudget = 0;
    };

private:
    void readDataTree(BlockId bid, std::vector<Bytes>& out, int level, ReadState& state) const;
    void readSubnodes(BlockId bid, std::map<std::uint32_t, NodeContent>& out, int nesting, ReadState& state,
                      int level = -1) const;

    const File& m_file;
    Format m_format;
    CryptMethod m_crypt;
    BlockLookup m_lookup;
};

}  // namespace pst::ndb
