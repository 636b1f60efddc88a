#pragma once
// Builds a heap-on-node ([MS-PST] 2.3.1) page by page: allocations get HIDs as
// they are made and keep them; build() lays out the pages with their page
// maps, free counts and fill levels. Every page but the last is padded to a
// whole block, as Outlook writes them.
//
// New allocations go to the last page or a new one, so building a heap of n
// items costs O(n) whatever its size. Pages that stand in a committed block
// can be left on disk (written() with a reader) and are read back when an
// item of theirs is needed, so a heap that grows at its end holds one page.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/block_id.h"
#include "platform/pst/ndb/node_content.h"

#include <cstdint>
#include <vector>

namespace pst::ltp {

class HeapBuilder {
public:
    explicit HeapBuilder(std::uint8_t clientSignature);

    // Throws pst::Error (Invalid) for more than the largest heap item.
    std::uint32_t allocate(ByteSpan data);
    // Reserves a zero-filled allocation whose bytes are written later.
    std::uint32_t reserve(std::size_t size);
    // Bytes of an allocation, to fill a reserved one.
    std::span<std::byte> mutableItem(std::uint32_t hid);
    ByteSpan item(std::uint32_t hid) const;
    // Changes an allocation's bytes; returns its HID, which changes only when
    // the new bytes do not fit in its page any more.
    std::uint32_t replace(std::uint32_t hid, ByteSpan data);
    // Frees an allocation: it stays in its page map with zero length.
    void free(std::uint32_t hid);

    void setUserRoot(std::uint32_t hid);
    std::uint32_t userRoot() const { return m_userRoot; }
    std::size_t pageCount() const { return m_pages.size(); }

    // One block per page.
    std::vector<Bytes> build() const&;
    // The same from a builder done with: each page leaves memory as its
    // block is made, so that the heap is never held twice.
    std::vector<Bytes> build() &&;
    // The pages changed since written() last named blocks, as an edit of the
    // heap's version in those blocks: the cost follows the pages changed, not
    // the heap's size. REQUIRES hasWritten().
    ndb::DataEdit buildChanges() const;
    bool hasWritten() const { return m_hasWritten; }
    // The blocks the last build's pages were written in (those a build of
    // changes wrote, or every one). Only full pages are kept for reuse: the
    // last one grows. With `read`, the items of those pages leave memory and
    // are read back through it when needed.
    void written(const std::vector<ndb::PlacedBlock>& blocks, ndb::BlockReader read = {});

private:
    // A page's items back to back; item i (HID index i + 1) ends at ends[i].
    // A page left on disk keeps only its item count and their size.
    struct Page {
        Bytes data;
        std::vector<std::uint32_t> ends;
        ndb::BlockId committed;  // the block holding this page as it stands; null once changed
        bool onDisk = false;     // data and ends left in `committed`
        bool changed = true;     // listed in m_changed; then in memory, `committed` null
        std::uint16_t diskItems = 0;
        std::uint16_t diskBytes = 0;
        std::size_t begin(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
        std::size_t items() const { return onDisk ? diskItems : ends.size(); }
        std::size_t dataSize() const { return onDisk ? diskBytes : (ends.empty() ? 0 : ends.back()); }
    };
    // The page with its items in memory.
    const Page& loaded(std::size_t page) const;
    Page& pageFor(std::size_t size);
    std::size_t freeSpace(std::size_t page) const;
    std::uint8_t levelOf(std::size_t page) const;
    Bytes pageBlock(std::size_t page) const;
    // Page and item position of an allocated HID; throws pst::Error (Invalid) otherwise.
    std::pair<std::size_t, std::size_t> locate(std::uint32_t hid) const;
    void resizeItem(std::size_t page, std::size_t item, std::size_t size);
    void touch(std::size_t page);

    mutable std::vector<Page> m_pages;  // mutable: reading an item may read its page back
    ndb::BlockReader m_read;
    std::uint8_t m_clientSignature;
    std::uint32_t m_userRoot = 0;
    std::vector<std::size_t> m_changed;  // pages changed since the last written(), each once
    bool m_hasWritten = false;
};

}  // namespace pst::ltp
