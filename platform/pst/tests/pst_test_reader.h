#pragma once
// A minimal reader of Outlook-written PST files for the tests of the upper
// layers: it decodes just enough of the node database (header, node and block
// B-trees, data trees, subnode trees, permute decoding) to hand a node's data
// to the heap, property and table readers. Unicode and ANSI files; no cyclic
// encoding. Test support only; the store's own reader lives in ndb/.

#include "platform/pst/ndb/node_content.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace pst::testing {

class TestPstReader {
public:
    explicit TestPstReader(const std::filesystem::path& file);

    bool isAnsi() const { return m_ansi; }
    std::vector<std::uint32_t> nodeIds() const;
    bool hasNode(std::uint32_t nid) const { return m_nodes.count(nid) != 0; }
    // The node's data blocks and subnodes; throws pst::Error when absent.
    ndb::NodeContent node(std::uint32_t nid) const;

private:
    struct NodeEntry {
        std::uint64_t bidData = 0;
        std::uint64_t bidSub = 0;
    };
    struct BlockEntry {
        std::uint64_t offset = 0;
        std::uint16_t size = 0;
    };

    void readTree(std::uint64_t offset, bool nodeTree, int depth);
    Bytes block(std::uint64_t bid) const;
    void dataTree(std::uint64_t bid, std::vector<Bytes>& out, int depth) const;
    void subnodeTree(std::uint64_t bid, std::map<std::uint32_t, ndb::NodeContent>& out, int depth) const;
    ndb::NodeContent content(std::uint64_t bidData, std::uint64_t bidSub, int depth) const;

    Bytes m_file;
    bool m_ansi = false;
    std::uint8_t m_crypt = 0;
    std::map<std::uint32_t, NodeEntry> m_nodes;
    std::map<std::uint64_t, BlockEntry> m_blocks;
};

}  // namespace pst::testing
