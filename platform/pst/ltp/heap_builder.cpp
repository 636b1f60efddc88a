/*
 * Keeps the heap as pages of item bytes plus end offsets, and turns pages into blocks only on
 * build. allocate() and reserve() append to the last page through pageFor(), while replace() and
 * free() find their item with locate() and shift bytes within its page. Edits mark pages through
 * touch(), and buildChanges() writes just the marked ones. Once the blocks are stored, written()
 * takes their ids, clears marks and may drop item bytes. loaded() fetches those back, so code that
 * needs a page's data or ends must go through it first.
 */
#include "platform/pst/ltp/heap_builder.h"

#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <algorithm>

namespace pst::ltp {

HeapBuilder::HeapBuilder(std::uint8_t clientSignature) : m_clientSignature(clientSignature) {}

void HeapBuilder::setUserRoot(std::uint32_t hid)
{
    // The root is stored in page 0's header, so a new value makes that page's block stale. With no
    // pages yet there is nothing to mark, as a new page starts out changed.
    if (hid != m_userRoot && !m_pages.empty())
        touch(0);
    m_userRoot = hid;
}

std::size_t HeapBuilder::freeSpace(std::size_t page) const
{
    const Page& p = m_pages[page];
    // Header, items, one byte to keep the page map even, the map with room
    // for one more entry.
    std::size_t used = pageHeaderSize(page) + p.dataSize() + 1 + kPageMapHeaderSize + 2 * (p.items() + 2);
    return used >= kHeapPageSize ? 0 : kHeapPageSize - used;
}

// The page a new item of `size` bytes goes to: the last one, or a new one
// when the last is full. Touched, so the item can be appended to its data.
HeapBuilder::Page& HeapBuilder::pageFor(std::size_t size)
{
    if (size > kMaxHeapItem)
        throw Error::invalid("HN: allocation of " + hex(size) + " bytes exceeds the largest heap item " +
                             hex(kMaxHeapItem));
    if (m_pages.empty() || m_pages.back().items() >= kMaxAllocationsPerPage || freeSpace(m_pages.size() - 1) < size) {
        if (m_pages.size() >= 0xFFFF)
            throw Error::invalid("HN: heap full at " + hex(m_pages.size()) + " pages");
        m_pages.emplace_back();
        m_pages.back().data.reserve(kHeapPageSize);
        // Listed by hand because a new page already has its changed flag set, and touch() skips
        // such pages without listing them.
        m_changed.push_back(m_pages.size() - 1);
    }
    // Still needed for a new page: its fill level is kept in another page's header, which must be
    // written again too.
    touch(m_pages.size() - 1);
    return m_pages.back();
}

std::uint32_t HeapBuilder::reserve(std::size_t size)
{
    Page& page = pageFor(size);
    page.data.resize(page.data.size() + size);
    page.ends.push_back(static_cast<std::uint32_t>(page.data.size()));
    // The count after the push is the new item's 1-based index, as makeHid() expects.
    return makeHid(m_pages.size() - 1, page.ends.size());
}

std::uint32_t HeapBuilder::allocate(ByteSpan data)
{
    Page& page = pageFor(data.size());
    page.data.insert(page.data.end(), data.begin(), data.end());
    page.ends.push_back(static_cast<std::uint32_t>(page.data.size()));
    return makeHid(m_pages.size() - 1, page.ends.size());
}

std::pair<std::size_t, std::size_t> HeapBuilder::locate(std::uint32_t hid) const
{
    std::size_t page = hid >> kHidPageShift;
    std::size_t index = (hid >> kHidIndexShift) & kHidIndexMask;
    // Index 0 is refused before the subtraction below. A freed item still passes, because it keeps
    // its place in the page with zero length.
    if (!isHeapId(hid) || page >= m_pages.size() || index == 0 || index > m_pages[page].items())
        throw Error::invalid("HN: HID " + hex(hid) + " was not allocated");
    return {page, index - 1};
}

// The span points into the page's own buffer. Fill it before the next call that adds, resizes or
// frees items or reports written blocks, since those can move or release the bytes.
std::span<std::byte> HeapBuilder::mutableItem(std::uint32_t hid)
{
    auto [page, item] = locate(hid);
    touch(page);
    Page& p = m_pages[page];
    return std::span<std::byte>(p.data).subspan(p.begin(item), p.ends[item] - p.begin(item));
}

ByteSpan HeapBuilder::item(std::uint32_t hid) const
{
    auto [page, item] = locate(hid);
    const Page& p = loaded(page);
    return ByteSpan(p.data).subspan(p.begin(item), p.ends[item] - p.begin(item));
}

// A changed page loses its committed block, and so does the page holding
// its fill level (the first page or a bitmap page). A page marked changed
// is in memory without a committed block already: most touches end there.
void HeapBuilder::touch(std::size_t page)
{
    // Integer division rounds down to the bitmap page that covers this one. With the format's
    // first bitmap page 8 and interval 128, page 200 gives 8 + 192 / 128 * 128 = 136.
    std::size_t levels = page < kFirstBitmapPage
                             ? 0
                             : kFirstBitmapPage + (page - kFirstBitmapPage) / kBitmapPageInterval * kBitmapPageInterval;
    for (std::size_t p : {page, levels}) {
        if (m_pages[p].changed)
            continue;
        // Written anew, so it needs its items before its block is forgotten.
        loaded(p);
        m_pages[p].committed = {};
        m_pages[p].changed = true;
        m_changed.push_back(p);
    }
}

// The page as build() laid it out: the page map's offsets bound the items.
const HeapBuilder::Page& HeapBuilder::loaded(std::size_t page) const
{
    Page& p = m_pages[page];
    // Reading back clears only onDisk: the page keeps its committed block and stays unmarked, so a
    // mere read does not cause it to be written again.
    if (!p.onDisk)
        return p;
    const Bytes block = m_read(p.committed);
    // Offsets past the block read as 0, so a truncated block ends in one of the errors below
    // instead of a read out of bounds.
    auto u16At = [&](std::size_t at) -> std::size_t { return at + 2 <= block.size() ? loadU16(block.data() + at) : 0; };
    const std::size_t map = u16At(0);
    // cAlloc, cFree, then cAlloc + 1 offsets.
    const std::size_t count = p.diskItems;
    if (map + kPageMapHeaderSize + 2 * (count + 1) > block.size() || u16At(map) != count)
        throw Error::corrupt("HN: page " + std::to_string(page) + " read back from block " + hex(p.committed.value) +
                             " is not the page that was written");
    const std::size_t first = u16At(map + 4);
    const std::size_t last = u16At(map + 4 + 2 * count);
    if (last < first || last > map || last - first != p.diskBytes)
        throw Error::corrupt("HN: page " + std::to_string(page) + " read back from block " + hex(p.committed.value) +
                             " does not hold the items that were written");
    // Built aside and moved in at the end, so that a block failing these checks leaves the page as
    // it was, still on disk.
    std::vector<std::uint32_t> ends(count);
    for (std::size_t i = 0, previous = first; i < count; ++i) {
        const std::size_t end = u16At(map + 6 + 2 * i);
        if (end < previous || end > last)
            throw Error::corrupt("HN: page " + std::to_string(page) + " read back from block " +
                                 hex(p.committed.value) + " has item offsets out of order");
        // Stored offsets count from the block's start, ends from the first item: offsets 12, 20,
        // 20 become ends 8, 8.
        ends[i] = static_cast<std::uint32_t>(end - first);
        previous = end;
    }
    p.data.assign(block.begin() + static_cast<std::ptrdiff_t>(first),
                  block.begin() + static_cast<std::ptrdiff_t>(last));
    p.ends = std::move(ends);
    p.onDisk = false;
    return p;
}

void HeapBuilder::written(const std::vector<ndb::PlacedBlock>& blocks, ndb::BlockReader read)
{
    // A call without a reader keeps the earlier one, which pages already left on disk still depend
    // on.
    if (read)
        m_read = std::move(read);
    for (const ndb::PlacedBlock& b : blocks) {
        if (b.index >= m_pages.size())
            throw Error::invalid("HN: block " + hex(b.bid.value) + " named for page " + std::to_string(b.index) +
                                 " of " + std::to_string(m_pages.size()));
        Page& p = m_pages[b.index];
        p.changed = false;
        if (b.index + 1 == m_pages.size())
            continue;  // the last page grows
        p.committed = b.bid;
        if (m_read && !p.onDisk && !b.bid.isNull()) {
            // The counts must be taken before onDisk is set, because items() and dataSize() answer
            // from them afterwards. They let fill levels be computed without reading the page
            // back.
            p.diskItems = static_cast<std::uint16_t>(p.ends.size());
            p.diskBytes = static_cast<std::uint16_t>(p.dataSize());
            p.onDisk = true;
            // Swapping with an empty container gives the memory back, whereas clear() would keep
            // the capacity.
            Bytes().swap(p.data);
            std::vector<std::uint32_t>().swap(p.ends);
        }
    }
    // The last page is written again each time; a page not named keeps its change.
    if (!m_pages.empty()) {
        m_pages.back().committed = {};
        m_pages.back().changed = true;
    }
    // The flags are settled first and the list is then cut to match them. The last page is added
    // only if it is missing, so that no page is listed twice.
    std::erase_if(m_changed, [&](std::size_t p) { return !m_pages[p].changed; });
    if (!m_pages.empty() && std::find(m_changed.begin(), m_changed.end(), m_pages.size() - 1) == m_changed.end())
        m_changed.push_back(m_pages.size() - 1);
    m_hasWritten = m_hasWritten || !blocks.empty();
}

// Grows or shrinks an item at its end and moves the items behind it. HIDs stay valid because
// positions in the page do not change. Room is not checked here: replace() does that before
// growing, and free() only shrinks.
void HeapBuilder::resizeItem(std::size_t page, std::size_t item, std::size_t size)
{
    touch(page);
    Page& p = m_pages[page];
    std::size_t begin = p.begin(item);
    std::size_t old = p.ends[item] - begin;
    if (size > old)
        p.data.insert(p.data.begin() + static_cast<std::ptrdiff_t>(begin + old), size - old, std::byte{0});
    else
        p.data.erase(p.data.begin() + static_cast<std::ptrdiff_t>(begin + size),
                     p.data.begin() + static_cast<std::ptrdiff_t>(begin + old));
    for (std::size_t i = item; i < p.ends.size(); ++i)
        p.ends[i] = static_cast<std::uint32_t>(p.ends[i] + size - old);
}

std::uint32_t HeapBuilder::replace(std::uint32_t hid, ByteSpan data)
{
    // Checked before anything is touched, so an oversized value leaves the old item intact.
    if (data.size() > kMaxHeapItem)
        throw Error::invalid("HN: allocation of " + hex(data.size()) + " bytes exceeds the largest heap item");
    auto [page, item] = locate(hid);
    // The old size comes from the page's ends, which are empty while the page is on disk.
    loaded(page);
    std::size_t old = item == 0 ? m_pages[page].ends[0] : m_pages[page].ends[item] - m_pages[page].ends[item - 1];
    // Only the growth has to fit: going from 40 to 100 bytes needs 60 free. The first test also
    // guards the subtraction.
    if (data.size() <= old || data.size() - old <= freeSpace(page)) {
        resizeItem(page, item, data.size());
        std::span<std::byte> target = mutableItem(hid);
        std::copy(data.begin(), data.end(), target.begin());
        return hid;
    }
    // The old HID stays valid but now names an empty item, so the caller must store the returned
    // one wherever the old one was kept.
    free(hid);
    return allocate(data);
}

void HeapBuilder::free(std::uint32_t hid)
{
    auto [page, item] = locate(hid);
    resizeItem(page, item, 0);
}

std::uint8_t HeapBuilder::levelOf(std::size_t page) const
{
    const Page& p = m_pages[page];
    const std::size_t end = pageHeaderSize(page) + p.dataSize();
    // The exact layout pageBlock() writes, unlike freeSpace(), which sets bytes aside for another
    // item. It uses only counts, so pages on disk need not be loaded.
    const std::size_t used = end + (end & 1) + kPageMapHeaderSize + 2 * (p.items() + 1);
    return fillLevel(used >= kHeapPageSize ? 0 : kHeapPageSize - used);
}

Bytes HeapBuilder::pageBlock(std::size_t p) const
{
    auto writeLevels = [&](ByteWriter& w, std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 2) {
            std::uint8_t lo = first + i < m_pages.size() ? levelOf(first + i) : 0;
            std::uint8_t hi = first + i + 1 < m_pages.size() ? levelOf(first + i + 1) : 0;
            w.u8(static_cast<std::uint8_t>(lo | (hi << 4)));
        }
    };
    const Page& page = loaded(p);
    const std::size_t end = pageHeaderSize(p) + page.dataSize();
    // An odd end moves up by one byte: items ending at 37 put the map at 38.
    const std::size_t mapOffset = end + (end & 1);
    ByteWriter w(kHeapPageSize);
    w.u16(static_cast<std::uint16_t>(mapOffset));
    if (p == 0) {
        w.u8(kHeapSignature);
        w.u8(m_clientSignature);
        w.u32(m_userRoot);
        writeLevels(w, 0, kHeaderFillLevels);
    } else if (pageHeaderSize(p) == kBitmapHeaderSize) {
        writeLevels(w, p, kBitmapPageInterval);
    }
    const std::size_t header = w.size();
    w.bytes(page.data);
    w.zeros(mapOffset - w.size());
    std::uint16_t freeCount = 0;
    // Counts items of zero length, whether they were freed or allocated empty.
    for (std::size_t i = 0; i < page.ends.size(); ++i)
        freeCount = static_cast<std::uint16_t>(freeCount + (page.ends[i] == page.begin(i) ? 1 : 0));
    w.u16(static_cast<std::uint16_t>(page.ends.size()));
    w.u16(freeCount);
    // Writes one offset more than there are items, the first being the header's size: a 12-byte
    // header and ends 8, 8 give 12, 20, 20.
    w.u16(static_cast<std::uint16_t>(header));
    for (std::uint32_t e : page.ends)
        w.u16(static_cast<std::uint16_t>(header + e));
    if (p + 1 < m_pages.size())
        w.zeros(kHeapPageSize - w.size());
    return w.take();
}

std::vector<Bytes> HeapBuilder::build() const&
{
    if (m_pages.empty()) {
        // A heap always has its first page, even without allocations.
        HeapBuilder empty(m_clientSignature);
        empty.m_userRoot = m_userRoot;
        empty.m_pages.emplace_back();
        return empty.build();
    }
    return ndb::makeBlocks(m_pages.size(), [this](std::size_t p) { return pageBlock(p); });
}

std::vector<Bytes> HeapBuilder::build() &&
{
    if (m_pages.empty())
        return build();
    // A page's block reads the fill levels of the pages after it, which keep
    // their item ends: only the items' bytes go.
    return ndb::makeBlocks(m_pages.size(), [this](std::size_t p) {
        Bytes block = pageBlock(p);
        Bytes().swap(m_pages[p].data);
        return block;
    });
}

ndb::DataEdit HeapBuilder::buildChanges() const
{
    // The marks stay set until written() names the new blocks, so building again before that gives
    // the same pages.
    return ndb::makeEdit(m_pages.size(), m_changed, [this](std::size_t p) { return pageBlock(p); });
}

}  // namespace pst::ltp
