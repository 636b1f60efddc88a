/*
 * Reads a PST file into memory and gives back its nodes without using the library's node database,
 * so that tests have a second opinion on what was written. The constructor takes the format, the
 * encoding and the two tree roots from the header, then walks both B-trees into maps of blocks and
 * nodes. A request for a node goes from its map entry through the data and subnode trees to single
 * blocks, which are decoded as they are copied out. ANSI and Unicode files share this path and
 * differ in field widths and offsets.
 */
#include "platform/pst/tests/pst_test_reader.h"

#include "platform/pst/bytes.h"
#include "platform/pst/error.h"

#include <array>
#include <fstream>
#include <iterator>

namespace pst::testing {
namespace {

// [MS-PST] 5.1: mpbbR, the byte substitution of the permute encoding; decoding
// applies its inverse.
constexpr std::array<std::uint8_t, 256> kPermute = {
    65,  54,  19,  98,  168, 33,  110, 187, 244, 22,  204, 4,   127, 100, 232, 93,  30,  242, 203, 42,  116, 197,
    94,  53,  210, 149, 71,  158, 150, 45,  154, 136, 76,  125, 132, 63,  219, 172, 49,  182, 72,  95,  246, 196,
    216, 57,  139, 231, 35,  59,  56,  142, 200, 193, 223, 37,  177, 32,  165, 70,  96,  78,  156, 251, 170, 211,
    86,  81,  69,  124, 85,  0,   7,   201, 43,  157, 133, 155, 9,   160, 143, 173, 179, 15,  99,  171, 137, 75,
    215, 167, 21,  90,  113, 102, 66,  191, 38,  74,  107, 152, 250, 234, 119, 83,  178, 112, 5,   44,  253, 89,
    58,  134, 126, 206, 6,   235, 130, 120, 87,  199, 141, 67,  175, 180, 28,  212, 91,  205, 226, 233, 39,  79,
    195, 8,   114, 128, 207, 176, 239, 245, 40,  109, 190, 48,  77,  52,  146, 213, 14,  60,  34,  50,  229, 228,
    249, 159, 194, 209, 10,  129, 18,  225, 238, 145, 131, 118, 227, 151, 230, 97,  138, 23,  121, 164, 183, 220,
    144, 122, 92,  140, 2,   166, 202, 105, 222, 80,  26,  17,  147, 185, 82,  135, 88,  252, 237, 29,  55,  73,
    27,  106, 224, 41,  51,  153, 189, 108, 217, 148, 243, 64,  84,  111, 240, 198, 115, 184, 214, 62,  101, 24,
    68,  31,  221, 103, 16,  241, 12,  25,  236, 174, 3,   161, 20,  123, 169, 11,  255, 248, 163, 192, 162, 1,
    247, 46,  188, 36,  104, 117, 13,  254, 186, 47,  181, 208, 218, 61,
};

constexpr std::size_t kPageSize = 512;
// This bit in a BID marks a block of the format's own structure, such as an XBLOCK or SLBLOCK.
// Such blocks are stored without encoding.
constexpr std::uint64_t kInternalBid = 0x2;
// Ends the recursion when damaged references lead round in a circle.
constexpr int kMaxDepth = 8;

}  // namespace

TestPstReader::TestPstReader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error::io("cannot open " + file.string());
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_file.resize(raw.size());
    std::memcpy(m_file.data(), raw.data(), raw.size());

    ByteReader h(m_file, "HEADER");
    h.seek(10);
    std::uint16_t ver = h.u16();
    // Must be set before a tree is read, as it decides the width of nearly each field from here
    // on.
    m_ansi = ver == 14 || ver == 15;
    std::uint64_t nbt = 0;
    std::uint64_t bbt = 0;
    if (m_ansi) {
        // A root reference is a BID followed by a file offset. The added 4, or 8 in a Unicode
        // file, skips the BID, since pages are found by offset alone.
        h.seek(184 + 4);
        nbt = h.u32();
        h.seek(192 + 4);
        bbt = h.u32();
        h.seek(461);
    } else {
        h.seek(216 + 8);
        nbt = h.u64();
        h.seek(232 + 8);
        bbt = h.u64();
        h.seek(513);
    }
    m_crypt = h.u8();
    // 0 is no encoding and 1 is permute; a higher value is refused here rather than giving
    // scrambled data later.
    if (m_crypt > 1)
        throw Error::unsupported("cyclic encoding is not read by the test reader");
    readTree(bbt, false, 0);
    readTree(nbt, true, 0);
}

// Visits the pages depth first and fills m_nodes or m_blocks from the leaves. Both trees share the
// page layout, so nodeTree matters only there.
void TestPstReader::readTree(std::uint64_t offset, bool nodeTree, int depth)
{
    if (depth > kMaxDepth || offset + kPageSize > m_file.size())
        throw Error::corrupt("B-tree page at " + hex(offset) + " out of the file");
    ByteReader p(ByteSpan(m_file).subspan(offset, kPageSize), "BTPAGE");
    // The fields about the entries lie behind the entry area: the count, the maximum (skipped),
    // the size of one entry and the level, with 0 for a leaf.
    p.seek(m_ansi ? 496 : 488);
    std::uint8_t count = p.u8();
    p.u8();
    std::uint8_t entrySize = p.u8();
    std::uint8_t level = p.u8();
    for (std::size_t i = 0; i < count; ++i) {
        // Steps by the size the page states, so fields not read at the end of an entry are passed
        // over. A Unicode node entry has 32 bytes, of which 24 are read.
        p.seek(i * entrySize);
        if (level > 0) {
            if (m_ansi) {
                // The key and the child's BID are skipped: the whole tree is read, so there is
                // nothing to search for.
                p.u32();
                p.u32();
                readTree(p.u32(), nodeTree, depth + 1);
            } else {
                p.u64();
                p.u64();
                readTree(p.u64(), nodeTree, depth + 1);
            }
        } else if (nodeTree) {
            std::uint32_t nid = m_ansi ? p.u32() : static_cast<std::uint32_t>(p.u64());
            NodeEntry e;
            e.bidData = m_ansi ? p.u32() : p.u64();
            e.bidSub = m_ansi ? p.u32() : p.u64();
            m_nodes[nid] = e;
        } else {
            std::uint64_t bid = m_ansi ? p.u32() : p.u64();
            BlockEntry e;
            e.offset = m_ansi ? p.u32() : p.u64();
            e.size = p.u16();
            // The lowest bit of a BID is not part of its identity, so it is cleared here and again
            // in block(); otherwise a reference with the bit set would miss its block.
            m_blocks[bid & ~std::uint64_t{1}] = e;
        }
    }
}

std::vector<std::uint32_t> TestPstReader::nodeIds() const
{
    std::vector<std::uint32_t> out;
    for (const auto& [nid, e] : m_nodes)
        out.push_back(nid);
    return out;
}

// Returns a decoded copy of the block's data. The size in the tree entry leaves out padding and
// trailer, so nothing has to be trimmed.
Bytes TestPstReader::block(std::uint64_t bid) const
{
    auto it = m_blocks.find(bid & ~std::uint64_t{1});
    if (it == m_blocks.end())
        throw Error::notFound("block " + hex(bid) + " not in the block B-tree");
    const BlockEntry& e = it->second;
    if (e.offset + e.size > m_file.size())
        throw Error::corrupt("block " + hex(bid) + " out of the file");
    Bytes data(m_file.begin() + static_cast<std::ptrdiff_t>(e.offset),
               m_file.begin() + static_cast<std::ptrdiff_t>(e.offset + e.size));
    if (m_crypt == 1 && (bid & kInternalBid) == 0) {
        // Built once, on first use, by turning the table round: kPermute[0] is 65, so a stored
        // byte 65 decodes to 0.
        static const std::array<std::uint8_t, 256> inverse = [] {
            std::array<std::uint8_t, 256> inv{};
            for (std::size_t i = 0; i < 256; ++i)
                inv[kPermute[i]] = static_cast<std::uint8_t>(i);
            return inv;
        }();
        for (std::byte& b : data)
            b = static_cast<std::byte>(inverse[std::to_integer<std::uint8_t>(b)]);
    }
    return data;
}

// Appends the data blocks in file order of the references, keeping their boundaries. XBLOCK and
// XXBLOCK need no distinction, as each child's BID tells whether to go further down.
void TestPstReader::dataTree(std::uint64_t bid, std::vector<Bytes>& out, int depth) const
{
    if (depth > kMaxDepth)
        throw Error::corrupt("data tree too deep at " + hex(bid));
    Bytes data = block(bid);
    if ((bid & kInternalBid) == 0) {
        out.push_back(std::move(data));
        return;
    }
    ByteReader x(data, "XBLOCK");
    x.u8();
    x.u8();
    std::uint16_t count = x.u16();
    x.u32();
    for (std::uint16_t i = 0; i < count; ++i)
        dataTree(m_ansi ? x.u32() : x.u64(), out, depth + 1);
}

void TestPstReader::subnodeTree(std::uint64_t bid, std::map<std::uint32_t, ndb::NodeContent>& out, int depth) const
{
    if (depth > kMaxDepth)
        throw Error::corrupt("subnode tree too deep at " + hex(bid));
    Bytes data = block(bid);
    ByteReader s(data, "SLBLOCK");
    s.u8();
    std::uint8_t level = s.u8();
    std::uint16_t count = s.u16();
    // Only the Unicode form has four bytes of padding between the count and the entries.
    if (!m_ansi)
        s.u32();
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint32_t nid = m_ansi ? s.u32() : static_cast<std::uint32_t>(s.u64());
        std::uint64_t first = m_ansi ? s.u32() : s.u64();
        if (level > 0) {
            // An index entry has just an id and a block; its subnodes go into the same map, so the
            // levels of the tree don't show in the result.
            subnodeTree(first, out, depth + 1);
        } else {
            std::uint64_t sub = m_ansi ? s.u32() : s.u64();
            // Going back through content() reads subnodes of subnodes, and passing the depth on
            // puts the nesting under the same limit.
            out[nid] = content(first, sub, depth + 1);
        }
    }
}

// A BID of 0 means there is no such tree, so an empty node comes back with no blocks and no
// subnodes rather than as an error.
ndb::NodeContent TestPstReader::content(std::uint64_t bidData, std::uint64_t bidSub, int depth) const
{
    ndb::NodeContent c;
    if (bidData != 0)
        dataTree(bidData, c.blocks, depth);
    if (bidSub != 0)
        subnodeTree(bidSub, c.subnodes, depth);
    return c;
}

ndb::NodeContent TestPstReader::node(std::uint32_t nid) const
{
    auto it = m_nodes.find(nid);
    if (it == m_nodes.end())
        throw Error::notFound("node " + hex(nid) + " not in the node B-tree");
    return content(it->second.bidData, it->second.bidSub, 0);
}

}  // namespace pst::testing
