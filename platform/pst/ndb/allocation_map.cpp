#include "platform/pst/ndb/allocation_map.h"

#include "platform/pst/ndb/page_trailer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pst::ndb {

namespace {

bool bitSet(const AllocationMap::Bitmap& b, std::size_t slot)
{
    return (b[slot / 8] >> (7 - slot % 8)) & 1;
}

void setBit(AllocationMap::Bitmap& b, std::size_t slot, bool used)
{
    auto mask = static_cast<std::uint8_t>(0x80u >> (slot % 8));
    if (used)
        b[slot / 8] = static_cast<std::uint8_t>(b[slot / 8] | mask);
    else
        b[slot / 8] = static_cast<std::uint8_t>(b[slot / 8] & ~mask);
}

// Eight bytes at a time: without a popcount instruction each count is a call.
std::uint16_t countFree(const AllocationMap::Bitmap& b)
{
    static_assert(kAMapBytes % 8 == 0);
    std::size_t used = 0;
    for (std::size_t i = 0; i < b.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, b.data() + i, 8);
        used += static_cast<std::size_t>(std::popcount(word));
    }
    return static_cast<std::uint16_t>(kSlotsPerSection - used);
}

Bytes mapPage(PageType type, std::uint64_t offset, const std::uint8_t* data)
{
    Bytes page(kPageSize);
    std::memcpy(page.data(), data, kAMapBytes);
    // A map page's BID is its own file offset.
    sealPage(page, type, offset, offset);
    return page;
}

}  // namespace

AllocationMap::Bitmap AllocationMap::emptySection(std::uint64_t section)
{
    Bitmap b{};
    b[0] = 0xFF;  // the AMap page
    if (sectionHasPMap(section))
        b[1] = 0xFF;
    if (sectionHasFMap(section) || sectionHasFPMap(section))
        b[2] = 0xFF;
    return b;
}

AllocationMap::AllocationMap(std::uint64_t sections)
{
    for (std::uint64_t i = 0; i < std::max<std::uint64_t>(sections, 1); ++i)
        grow();
}

AllocationMap AllocationMap::read(const File& file, std::uint64_t sections)
{
    AllocationMap map(0);
    map.m_bits.clear();
    map.m_freeSlots.clear();
    map.m_firstFree.clear();
    map.m_noBlockRun.clear();
    map.m_noPageRun.clear();
    map.m_longestRun.clear();
    map.m_dirty.clear();
    map.m_new.clear();
    for (std::uint64_t s = 0; s < sections; ++s) {
        std::uint64_t at = sectionOffset(s);
        Bytes raw = file.readBytes(at, kPageSize);
        if (std::string problem = pageProblem(raw, Format::Unicode, PageType::AMap, at); !problem.empty())
            throw Error::corrupt("AMap page at " + hex(at) + ": " + problem);
        Bitmap b;
        std::memcpy(b.data(), raw.data(), kAMapBytes);
        map.addSection(b, false);
    }
    return map;
}

void AllocationMap::addSection(const Bitmap& bits, bool created)
{
    m_bits.push_back(bits);
    m_freeSlots.push_back(countFree(bits));
    m_firstFree.push_back(0);
    m_noBlockRun.push_back(0xFFFF);
    m_noPageRun.push_back(0xFFFF);
    m_longestRun.push_back(longestFreeRun(bits));
    m_dirty.push_back(created);
    m_new.push_back(created);
}

void AllocationMap::grow()
{
    addSection(emptySection(m_bits.size()), true);
}

void AllocationMap::markDirty(std::uint64_t section)
{
    m_dirty[section] = true;
}

std::uint64_t AllocationMap::freeBytes() const
{
    std::uint64_t total = 0;
    for (std::uint64_t s = 0; s < m_bits.size(); ++s)
        total += m_freeSlots[s];
    for (const auto& [section, ranges] : m_pendingFree)
        for (const auto& [offset, bytes] : ranges)
            total += bytes / kBlockAlign;
    return total * kBlockAlign;
}

std::uint64_t AllocationMap::allocate(std::size_t bytes, bool page)
{
    std::size_t slots = (bytes + kBlockAlign - 1) / kBlockAlign;
    std::size_t step = page ? kPageSize / kBlockAlign : 1;
    if (slots == 0 || slots > kSlotsPerSection - std::size_t{8} * 3)
        throw Error::invalid("allocation of " + hex(bytes) + " bytes does not fit one AMap section");
    for (std::uint64_t s = m_cursor;; ++s) {
        if (s == m_bits.size())
            grow();
        std::uint16_t& noRun = step == 1 ? m_noBlockRun[s] : m_noPageRun[s];
        if (m_freeSlots[s] < slots || slots >= noRun)
            continue;
        Bitmap& b = m_bits[s];
        std::size_t run = 0;
        // Pages skip unaligned slots unseen, so only block allocations learn
        // where the first free slot is.
        std::size_t firstSeenFree = kSlotsPerSection;
        for (std::size_t slot = m_firstFree[s]; slot < kSlotsPerSection;) {
            if (run == 0 && slot % step != 0) {
                ++slot;
                continue;
            }
            if (run == 0 && b[slot / 8] == 0xFF) {  // skip taken bytes whole
                slot = (slot / 8 + 1) * 8;
                continue;
            }
            if (slot % 8 == 0 && b[slot / 8] == 0 && run + 8 < slots) {  // and free ones that do not end the run
                firstSeenFree = std::min(firstSeenFree, slot);
                run += 8;
                slot += 8;
                continue;
            }
            if (bitSet(b, slot)) {
                run = 0;
                ++slot;
                continue;
            }
            firstSeenFree = std::min(firstSeenFree, slot);
            if (++run == slots) {
                std::size_t first = slot + 1 - slots;
                std::uint64_t offset = sectionOffset(s) + first * kBlockAlign;
                setRange(offset, slots * kBlockAlign, true);
                if (step == 1)
                    m_firstFree[s] = static_cast<std::uint16_t>(firstSeenFree == first ? first + slots : firstSeenFree);
                m_cursor = s;
                return offset;
            }
            ++slot;
        }
        if (step == 1)
            m_firstFree[s] = static_cast<std::uint16_t>(firstSeenFree);
        noRun = static_cast<std::uint16_t>(slots);
    }
}

void AllocationMap::setRange(std::uint64_t offset, std::size_t bytes, bool used)
{
    std::uint64_t s = (offset - kFirstAMapOffset) / kSectionSize;
    std::size_t first = static_cast<std::size_t>((offset - sectionOffset(s)) / kBlockAlign);
    std::size_t slots = (bytes + kBlockAlign - 1) / kBlockAlign;
    // Bit by bit up to a byte boundary, then whole bytes, then the rest.
    Bitmap& b = m_bits[s];
    const std::size_t end = first + slots;
    std::size_t i = first;
    for (; i < end && i % 8 != 0; ++i)
        setBit(b, i, used);
    const std::size_t wholeBytes = (end - i) / 8;
    std::memset(b.data() + i / 8, used ? 0xFF : 0x00, wholeBytes);
    for (i += wholeBytes * 8; i < end; ++i)
        setBit(b, i, used);
    if (used) {
        m_freeSlots[s] = static_cast<std::uint16_t>(m_freeSlots[s] - slots);
    } else {
        m_freeSlots[s] = static_cast<std::uint16_t>(m_freeSlots[s] + slots);
        m_firstFree[s] = static_cast<std::uint16_t>(std::min<std::size_t>(m_firstFree[s], first));
        m_noBlockRun[s] = m_noPageRun[s] = 0xFFFF;
    }
    markDirty(s);
}

bool AllocationMap::markUsed(std::uint64_t offset, std::size_t bytes)
{
    if (offset < kFirstAMapOffset || offset % kBlockAlign != 0 || bytes == 0)
        return false;
    std::uint64_t s = (offset - kFirstAMapOffset) / kSectionSize;
    std::size_t first = static_cast<std::size_t>((offset - sectionOffset(s)) / kBlockAlign);
    std::size_t slots = (bytes + kBlockAlign - 1) / kBlockAlign;
    if (s >= m_bits.size() || first + slots > kSlotsPerSection)
        return false;
    for (std::size_t i = first; i < first + slots; ++i)
        if (bitSet(m_bits[s], i))
            return false;
    setRange(offset, bytes, true);
    return true;
}

void AllocationMap::free(std::uint64_t offset, std::size_t bytes)
{
    std::size_t rounded = (bytes + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
    std::uint64_t section = (offset - kFirstAMapOffset) / kSectionSize;
    m_pendingFree[section].emplace_back(offset, rounded);
    markDirty(section);
}

void AllocationMap::releaseFreed()
{
    for (const auto& [section, ranges] : m_pendingFree)
        for (const auto& [offset, bytes] : ranges)
            setRange(offset, bytes, false);
    m_pendingFree.clear();
    std::fill(m_dirty.begin(), m_dirty.end(), false);  // what was written already shows these frees
}

AllocationMap::Bitmap AllocationMap::storedBitmap(std::uint64_t section) const
{
    Bitmap b = m_bits[section];
    auto pending = m_pendingFree.find(section);
    if (pending == m_pendingFree.end())
        return b;
    for (const auto& [offset, bytes] : pending->second) {
        std::size_t first = static_cast<std::size_t>((offset - sectionOffset(section)) / kBlockAlign);
        for (std::size_t i = first; i < first + bytes / kBlockAlign; ++i)
            setBit(b, i, false);
    }
    return b;
}

// Byte by byte where a byte is all taken or all free: a full section is
// scanned at each commit that changes it.
std::uint8_t AllocationMap::longestFreeRun(const Bitmap& bits)
{
    std::size_t best = 0, run = 0;
    for (std::size_t i = 0; i < bits.size() && best < 255; ++i) {
        const std::uint8_t byte = bits[i];
        if (byte == 0xFF) {
            run = 0;
        } else if (byte == 0) {
            run += 8;
            best = std::max(best, run);
        } else {
            for (int bit = 7; bit >= 0; --bit) {
                run = (byte >> bit) & 1 ? 0 : run + 1;
                best = std::max(best, run);
            }
        }
    }
    return static_cast<std::uint8_t>(std::min<std::size_t>(best, 255));
}

std::vector<std::pair<std::uint64_t, Bytes>> AllocationMap::takeDirtyPages(bool all)
{
    std::vector<std::pair<std::uint64_t, Bytes>> pages;
    std::vector<std::uint64_t> fmapSections;
    const std::array<std::uint8_t, kAMapBytes> allSet = [] {
        std::array<std::uint8_t, kAMapBytes> a{};
        a.fill(0xFF);
        return a;
    }();
    for (std::uint64_t s = 0; s < m_bits.size(); ++s) {
        if (!all && !m_dirty[s])
            continue;
        std::uint64_t base = sectionOffset(s);
        Bitmap bits = storedBitmap(s);
        m_longestRun[s] = longestFreeRun(bits);
        pages.emplace_back(base, mapPage(PageType::AMap, base, bits.data()));
        // PMap and FPMap are deprecated: Outlook writes them with every bit set.
        if (sectionHasPMap(s) && (all || m_new[s]))
            pages.emplace_back(base + kPMapOffsetInSection,
                               mapPage(PageType::PMap, base + kPMapOffsetInSection, allSet.data()));
        if (sectionHasFPMap(s) && (all || m_new[s]))
            pages.emplace_back(base + kFMapOffsetInSection,
                               mapPage(PageType::FPMap, base + kFMapOffsetInSection, allSet.data()));
        if (s >= kHeaderFMapSections) {
            std::uint64_t fmap = kHeaderFMapSections + (s - kHeaderFMapSections) / kSectionsPerFMap * kSectionsPerFMap;
            if (fmapSections.empty() || fmapSections.back() != fmap)
                fmapSections.push_back(fmap);
        }
        m_dirty[s] = false;
        m_new[s] = false;
    }
    // An FMap holds the longest free run of each of the sections it covers.
    for (std::uint64_t fmap : fmapSections) {
        std::array<std::uint8_t, kAMapBytes> runs{};
        for (std::uint64_t i = 0; i < kSectionsPerFMap; ++i)
            runs[i] = fmap + i < m_bits.size() ? m_longestRun[fmap + i] : 0;
        std::uint64_t at = sectionOffset(fmap) + kFMapOffsetInSection;
        pages.emplace_back(at, mapPage(PageType::FMap, at, runs.data()));
    }
    return pages;
}

}  // namespace pst::ndb
