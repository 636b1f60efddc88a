#include "platform/pst/ltp/heap_builder.h"

#include "platform/pst/error.h"
#include "platform/pst/ltp/format.h"
#include "platform/pst/ltp/heap.h"

namespace pst::ltp {

HeapBuilder::HeapBuilder(std::uint8_t clientSignature) : m_clientSignature(clientSignature) {}

HeapBuilder HeapBuilder::fromHeap(const Heap& heap)
{
    HeapBuilder b(heap.clientSignature());
    b.m_userRoot = heap.userRoot();
    for (const Heap::Page& source : heap.pages()) {
        Page page;
        for (std::size_t i = 1; i < source.offsets.size(); ++i) {
            ByteSpan item = source.data.subspan(source.offsets[i - 1], source.offsets[i] - source.offsets[i - 1]);
            page.items.emplace_back(item.begin(), item.end());
            page.itemBytes += item.size();
        }
        b.m_pages.push_back(std::move(page));
    }
    return b;
}

std::size_t HeapBuilder::freeSpace(std::size_t page) const
{
    const Page& p = m_pages[page];
    // Header, items, one byte to keep the page map even, the map with room
    // for one more entry.
    std::size_t used = pageHeaderSize(page) + p.itemBytes + 1 + kPageMapHeaderSize + 2 * (p.items.size() + 2);
    return used >= kHeapPageSize ? 0 : kHeapPageSize - used;
}

std::uint32_t HeapBuilder::reserve(std::size_t size)
{
    if (size > kMaxHeapItem)
        throw Error::invalid("HN: allocation of " + hex(size) + " bytes exceeds the largest heap item " +
                             hex(kMaxHeapItem));
    if (m_pages.empty() || m_pages.back().items.size() >= kMaxAllocationsPerPage ||
        freeSpace(m_pages.size() - 1) < size) {
        if (m_pages.size() >= 0xFFFF)
            throw Error::invalid("HN: heap full at " + hex(m_pages.size()) + " pages");
        m_pages.emplace_back();
    }
    Page& page = m_pages.back();
    page.items.emplace_back(size);
    page.itemBytes += size;
    return makeHid(m_pages.size() - 1, page.items.size());
}

std::uint32_t HeapBuilder::allocate(ByteSpan data)
{
    std::uint32_t hid = reserve(data.size());
    Bytes& item = itemRef(hid);
    std::copy(data.begin(), data.end(), item.begin());
    return hid;
}

Bytes& HeapBuilder::itemRef(std::uint32_t hid)
{
    std::size_t page = hid >> kHidPageShift;
    std::size_t index = (hid >> kHidIndexShift) & kHidIndexMask;
    if (!isHeapId(hid) || page >= m_pages.size() || index == 0 || index > m_pages[page].items.size())
        throw Error::invalid("HN: HID " + hex(hid) + " was not allocated");
    return m_pages[page].items[index - 1];
}

std::span<std::byte> HeapBuilder::mutableItem(std::uint32_t hid) { return itemRef(hid); }

ByteSpan HeapBuilder::item(std::uint32_t hid) const { return const_cast<HeapBuilder*>(this)->itemRef(hid); }

std::uint32_t HeapBuilder::replace(std::uint32_t hid, ByteSpan data)
{
    if (data.size() > kMaxHeapItem)
        throw Error::invalid("HN: allocation of " + hex(data.size()) + " bytes exceeds the largest heap item");
    Bytes& item = itemRef(hid);
    Page& page = m_pages[hid >> kHidPageShift];
    if (data.size() <= item.size() || data.size() - item.size() <= freeSpace(hid >> kHidPageShift)) {
        page.itemBytes = page.itemBytes - item.size() + data.size();
        item.assign(data.begin(), data.end());
        return hid;
    }
    free(hid);
    return allocate(data);
}

void HeapBuilder::free(std::uint32_t hid)
{
    Bytes& item = itemRef(hid);
    m_pages[hid >> kHidPageShift].itemBytes -= item.size();
    item.clear();
    item.shrink_to_fit();
}

std::vector<Bytes> HeapBuilder::build() const
{
    std::vector<Bytes> blocks;
    if (m_pages.empty()) {
        // A heap always has its first page, even without allocations.
        HeapBuilder empty(m_clientSignature);
        empty.m_userRoot = m_userRoot;
        empty.m_pages.emplace_back();
        return empty.build();
    }
    std::vector<std::uint8_t> levels(m_pages.size());
    std::vector<std::size_t> mapOffsets(m_pages.size());
    for (std::size_t p = 0; p < m_pages.size(); ++p) {
        const Page& page = m_pages[p];
        std::size_t end = pageHeaderSize(p) + page.itemBytes;
        mapOffsets[p] = end + (end & 1);
        std::size_t used = mapOffsets[p] + kPageMapHeaderSize + 2 * (page.items.size() + 1);
        levels[p] = fillLevel(used >= kHeapPageSize ? 0 : kHeapPageSize - used);
    }
    auto writeLevels = [&](ByteWriter& w, std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 2) {
            std::uint8_t lo = first + i < levels.size() ? levels[first + i] : 0;
            std::uint8_t hi = first + i + 1 < levels.size() ? levels[first + i + 1] : 0;
            w.u8(static_cast<std::uint8_t>(lo | (hi << 4)));
        }
    };
    for (std::size_t p = 0; p < m_pages.size(); ++p) {
        const Page& page = m_pages[p];
        ByteWriter w(kHeapPageSize);
        w.u16(static_cast<std::uint16_t>(mapOffsets[p]));
        if (p == 0) {
            w.u8(kHeapSignature);
            w.u8(m_clientSignature);
            w.u32(m_userRoot);
            writeLevels(w, 0, kHeaderFillLevels);
        } else if (pageHeaderSize(p) == kBitmapHeaderSize) {
            writeLevels(w, p, kBitmapPageInterval);
        }
        std::vector<std::uint16_t> offsets;
        offsets.reserve(page.items.size() + 1);
        std::uint16_t freeCount = 0;
        for (const Bytes& item : page.items) {
            offsets.push_back(static_cast<std::uint16_t>(w.size()));
            w.bytes(item);
            if (item.empty())
                ++freeCount;
        }
        offsets.push_back(static_cast<std::uint16_t>(w.size()));
        w.zeros(mapOffsets[p] - w.size());
        w.u16(static_cast<std::uint16_t>(page.items.size()));
        w.u16(freeCount);
        for (std::uint16_t o : offsets)
            w.u16(o);
        if (p + 1 < m_pages.size())
            w.zeros(kHeapPageSize - w.size());
        blocks.push_back(w.take());
    }
    return blocks;
}

}  // namespace pst::ltp
