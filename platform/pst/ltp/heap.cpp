/*
 * Decodes a node's blocks into pages of item offsets and hands out spans of single allocations.
 * The constructor does the structural checks: after it, a page's offsets start at its header,
 * never fall and end at or before its page map. item() therefore only has to check that an HID
 * names an existing page and index before it cuts its span.
 */
#include "platform/pst/ltp/heap.h"

#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <array>

namespace pst::ltp {
namespace {

bool isBitmapPage(std::size_t page)
{
    // The first test also keeps the unsigned subtraction from wrapping for the pages before the
    // first bitmap page.
    return page >= kFirstBitmapPage && (page - kFirstBitmapPage) % kBitmapPageInterval == 0;
}

}  // namespace

std::uint32_t makeHid(std::size_t page, std::size_t index)
{
    // The bits below the index stay zero, which is the node type that isHeapId() looks for.
    // Neither part is range-checked here, so callers must keep both within their fields.
    return static_cast<std::uint32_t>((page << kHidPageShift) | (index << kHidIndexShift));
}

std::size_t pageHeaderSize(std::size_t page)
{
    if (page == 0)
        return kHeapHeaderSize;
    return isBitmapPage(page) ? kBitmapHeaderSize : kPageHeaderSize;
}

std::uint8_t fillLevel(std::size_t freeBytes)
{
    // Lower bounds of free bytes for the codes 0 (empty) to 14; below 8 is 15 (full).
    static constexpr std::array<std::size_t, 15> kBounds = {3584, 2560, 2048, 1792, 1536, 1280, 1024, 768,
                                                            512,  256,  128,  64,   32,   16,   8};
    // The bounds descend, so the first one reached is the code: 1000 free bytes miss 1024 but
    // reach 768, which gives 7.
    for (std::size_t i = 0; i < kBounds.size(); ++i)
        if (freeBytes >= kBounds[i])
            return static_cast<std::uint8_t>(i);
    return 0xF;
}

std::size_t Heap::Page::freeBytes() const
{
    // Measured against a full page even when the block is shorter, so a short last page counts the
    // room it can still grow into.
    std::size_t used = mapOffset + kPageMapHeaderSize + 2 * offsets.size();
    return used >= kHeapPageSize ? 0 : kHeapPageSize - used;
}

Heap::Heap(const ndb::NodeContent& content)
{
    if (content.blocks.empty())
        throw Error::corrupt("HN: node has no data");
    if (content.blocks.size() > 0xFFFF)
        throw Error::corrupt("HN: " + hex(content.blocks.size()) + " pages, more than a HID can address");
    // Sized before the loop because a header on one page sets the levels of pages after it.
    m_fillLevels.resize(content.blocks.size());
    for (std::size_t p = 0; p < content.blocks.size(); ++p) {
        const Bytes& block = content.blocks[p];
        // Named only when a check fails: every node read passes here.
        auto where = [p] { return "HN page " + std::to_string(p); };
        std::size_t header = pageHeaderSize(p);
        if (block.size() < header + kPageMapHeaderSize)
            throw Error::corrupt(where() + ": " + hex(block.size()) + " bytes, too short for its header");
        ByteReader r(block, "HN page");
        Page page;
        page.data = block;
        page.mapOffset = r.u16();
        if (p == 0) {
            std::uint8_t sig = r.u8();
            if (sig != kHeapSignature)
                throw Error::corrupt("HNHDR: bSig " + hex(sig) + ", expected " + hex(kHeapSignature));
            m_clientSignature = r.u8();
            m_userRoot = r.u32();
        }
        if (p == 0 || isBitmapPage(p)) {
            std::size_t count = p == 0 ? kHeaderFillLevels : 2 * (kBitmapHeaderSize - kPageHeaderSize);
            for (std::size_t i = 0; i < count / 2; ++i) {
                std::uint8_t b = r.u8();
                for (std::size_t k = 0; k < 2; ++k) {
                    // Two pages share a byte, the lower page in the low nibble: in page 0, byte
                    // 0xA3 at i = 1 gives page 2 level 3 and page 3 level 0xA. Entries for pages
                    // past the end are dropped.
                    std::size_t target = p + 2 * i + k;
                    if (target < m_fillLevels.size())
                        m_fillLevels[target] = static_cast<std::uint8_t>((b >> (4 * k)) & 0xF);
                }
            }
        }
        if (page.mapOffset < header || page.mapOffset + kPageMapHeaderSize > block.size())
            throw Error::corrupt(where() + ": ibHnpm " + hex(page.mapOffset) + " outside the page of " +
                                 hex(block.size()) + " bytes");
        r.seek(page.mapOffset);
        std::uint16_t allocCount = r.u16();
        page.freeCount = r.u16();
        // The subtraction cannot wrap, since the map header was just found to lie inside the
        // block.
        if (kPageMapHeaderSize + 2 * (std::size_t{allocCount} + 1) > block.size() - page.mapOffset)
            throw Error::corrupt(where() + ": HNPAGEMAP cAlloc " + hex(allocCount) + " runs past the page");
        if (allocCount > kMaxAllocationsPerPage)
            throw Error::corrupt(where() + ": HNPAGEMAP cAlloc " + hex(allocCount) + " exceeds what a HID can address");
        page.offsets.resize(std::size_t{allocCount} + 1);
        for (std::uint16_t& o : page.offsets)
            o = r.u16();
        if (page.offsets.front() != header)
            throw Error::corrupt(where() + ": first allocation at " + hex(page.offsets.front()) + ", expected " +
                                 hex(header));
        // Equal neighbours are allowed: they mark an item of zero length, such as a freed one.
        for (std::size_t i = 1; i < page.offsets.size(); ++i)
            if (page.offsets[i] < page.offsets[i - 1])
                throw Error::corrupt(where() + ": HNPAGEMAP rgibAlloc[" + std::to_string(i) + "] " +
                                     hex(page.offsets[i]) + " before the previous offset");
        // A gap before the map is accepted, as an odd end is padded to put the map at an even
        // offset.
        if (page.offsets.back() > page.mapOffset)
            throw Error::corrupt(where() + ": allocations end at " + hex(page.offsets.back()) +
                                 ", past the page map at " + hex(page.mapOffset));
        m_pages.push_back(std::move(page));
    }
}

bool Heap::contains(std::uint32_t hid) const
{
    if (!isHeapId(hid) || hid == 0)
        return false;
    std::size_t page = hid >> kHidPageShift;
    std::size_t index = (hid >> kHidIndexShift) & kHidIndexMask;
    // The offsets hold one entry more than there are items, so with 3 items there are 4 offsets
    // and the valid indexes are 1 to 3.
    return page < m_pages.size() && index >= 1 && index < m_pages[page].offsets.size();
}

ByteSpan Heap::item(std::uint32_t hid) const
{
    if (hid == 0)
        return {};
    if (!contains(hid))
        throw Error::corrupt("HN: HID " + hex(hid) + " names no allocation");
    const Page& page = m_pages[hid >> kHidPageShift];
    std::size_t index = (hid >> kHidIndexShift) & kHidIndexMask;
    // An item runs from its own offset to the next one: with offsets 12, 20, 20, index 1 gives the
    // 8 bytes from 12 and index 2 an empty span.
    std::size_t begin = page.offsets[index - 1];
    std::size_t end = page.offsets[index];
    return page.data.subspan(begin, end - begin);
}

std::uint8_t Heap::storedFillLevel(std::size_t page) const
{
    return page < m_fillLevels.size() ? m_fillLevels[page] : 0;
}

}  // namespace pst::ltp
