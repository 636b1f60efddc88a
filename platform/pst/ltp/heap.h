#pragma once
// Heap-on-node (HN, [MS-PST] 2.3.1): a node's data blocks seen as pages of
// variable-size allocations addressed by heap ids (HIDs). This is the read
// view; HeapBuilder makes new heaps.
//
// The view decodes and checks every page map once when constructed and keeps
// spans into the NodeContent, which must outlive it.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/node_content.h"
#include "platform/pst/ndb/node_id.h"

#include <cstdint>
#include <vector>

namespace pst::ltp {

// HID (MS-PST 2.3.1.1) parts.
std::uint32_t makeHid(std::size_t page, std::size_t index);  // index is 1-based
// An HNID of node type NID_TYPE_HID names a heap item; any other names a subnode.
inline bool isHeapId(std::uint32_t hnid)
{
    return ndb::NodeId{hnid}.type() == ndb::NodeType::Hid;
}

class Heap {
public:
    // Throws pst::Error (Corrupt) when the data is no heap or a page map is damaged.
    explicit Heap(const ndb::NodeContent& content);
    // The view borrows the content: a temporary would leave it dangling.
    explicit Heap(ndb::NodeContent&&) = delete;

    std::uint8_t clientSignature() const { return m_clientSignature; }
    std::uint32_t userRoot() const { return m_userRoot; }

    // The bytes of one allocation; throws pst::Error (Corrupt) for an HID that
    // names no allocation. HID 0 gives an empty span.
    ByteSpan item(std::uint32_t hid) const;
    bool contains(std::uint32_t hid) const;

    struct Page {
        ByteSpan data;
        std::size_t mapOffset = 0;           // ibHnpm
        std::uint16_t freeCount = 0;         // cFree
        std::vector<std::uint16_t> offsets;  // rgibAlloc: cAlloc + 1 entries
        std::size_t freeBytes() const;       // what the fill level describes
    };
    const std::vector<Page>& pages() const { return m_pages; }
    // rgbFillLevel entry of a page as stored.
    std::uint8_t storedFillLevel(std::size_t page) const;

private:
    std::vector<Page> m_pages;
    std::vector<std::uint8_t> m_fillLevels;  // one per page
    std::uint8_t m_clientSignature = 0;
    std::uint32_t m_userRoot = 0;
};

// Header bytes at the start of a heap page (HNHDR, HNPAGEHDR or HNBITMAPHDR).
std::size_t pageHeaderSize(std::size_t page);
// The rgbFillLevel code for a page with that many free bytes (MS-PST 2.3.1.2).
std::uint8_t fillLevel(std::size_t freeBytes);

}  // namespace pst::ltp
