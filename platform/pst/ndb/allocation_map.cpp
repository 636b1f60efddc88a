/*
 * Hands out file space from one bitmap per section, in which a set bit is a taken slot. allocate
 * picks a section through two room indexes, searches its bitmap a word at a time and takes the run
 * it finds; when no section fits, the map grows by one. Freed space takes a slower path: free only
 * notes it as pending, takeDirtyPages builds map pages that already show it free, and releaseFreed
 * then makes it allocatable. releaseFreed belongs after takeDirtyPages with no allocation in
 * between, because it also drops the dirty marks.
 */
#include "platform/pst/ndb/allocation_map.h"

#include "platform/pst/ndb/page_trailer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pst::ndb {

namespace {

// Slot 0 is the top bit of byte 0, so slot 10 is read from byte 1 after a shift by 5.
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
        // The bytes land in the host's order, which does not matter here because only the number
        // of set bits is used.
        std::uint64_t word = 0;
        std::memcpy(&word, b.data() + i, 8);
        used += static_cast<std::size_t>(std::popcount(word));
    }
    return static_cast<std::uint16_t>(kSlotsPerSection - used);
}

constexpr std::size_t kSlotsPerPage = kPageSize / kBlockAlign;
constexpr std::size_t kWordsPerSection = kAMapBytes / 8;
// Stands for a section whose longest run has not been narrowed by a failed search. As the largest
// 16-bit value it satisfies every request, so the section gets searched.
constexpr std::uint16_t kUnknownRoom = 0xFFFF;
static_assert(kAMapBytes % 8 == 0);

// Slot i of a section is bit 63 - i % 64 of word i / 64: its bitmap's bytes
// read most significant first, as their bits are.
std::uint64_t takenWord(const AllocationMap::Bitmap& b, std::size_t word)
{
    // Built by shifts rather than copied, so that on every host countl_zero of the word gives the
    // lowest slot number first.
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < 8; ++i)
        w = w << 8 | b[word * 8 + i];
    return w;
}

// A bit per byte of `taken`, most significant first: set where all its eight
// slots, a 512-byte page, are free.
std::uint64_t freeBytesOf(std::uint64_t taken)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    // Adding 0x7F to a byte's low seven bits carries into its top bit unless they are all zero,
    // and never into the next byte, since 0x7F + 0x7F is 0xFE. Or-ing in `taken` covers the top
    // bit itself.
    const std::uint64_t zeroHigh = ~(((taken & low7) + low7) | taken | low7);  // 0x80 in each zero byte
    // The shift leaves a 1 at the bottom of each free byte, and the multiplication gathers these
    // into the top byte without two of them meeting. With only the second most significant byte
    // zero, the result is 0x40.
    return ((zeroHigh >> 7) * 0x0102040810204080ull) >> 56;
}

// The first run of `count` set bits at or after bit `from` in a row of
// 64-bit words given most significant bit first by `word(i)` for i below
// `words`. `firstSet`, when asked, gets the first set bit seen.
template <typename Word>
std::optional<std::size_t> firstRun(std::size_t words, std::size_t from, std::size_t count, Word&& word,
                                    std::size_t* firstSet = nullptr)
{
    std::size_t run = 0, runStart = 0;  // the set bits that end the words before
    for (std::size_t i = from / 64; i < words; ++i) {
        std::uint64_t w = word(i);
        // Hides the bits before `from` in the first word: with from % 64 equal to 3, the top three
        // bits are cleared.
        if (i == from / 64)
            w &= ~std::uint64_t{0} >> (from % 64);
        const std::size_t base = i * 64;
        // The value is only ever lowered, so the caller must start it at or above the end of the
        // row.
        if (firstSet && w != 0 && *firstSet > base + std::countl_zero(w))
            *firstSet = base + static_cast<std::size_t>(std::countl_zero(w));
        if (run == 0)
            runStart = base;
        const std::size_t lead = static_cast<std::size_t>(std::countl_one(w));
        // Joins the run that ended the previous word to the one that begins this word. For a count
        // of 10, four set bits at the end of word 0 and six at the start of word 1 give 60.
        if (run + lead >= count)
            return runStart;
        if (lead == 64) {
            run += 64;
            continue;
        }
        // A longer run cannot lie inside one word and is found only by the joining step above. For
        // a count of 5 the loop below grows the run from 1 to 2, 4 and 5, with shifts of 1, 2 and
        // 1.
        if (count <= 64) {
            // Bit j stays set where bits j down to j - count + 1 all are:
            // each step doubles the run it stands for, or adds what is left.
            std::uint64_t starts = w;
            for (std::size_t have = 1; have < count;) {
                const std::size_t add = std::min(have, count - have);
                starts &= starts << add;
                have += add;
            }
            if (starts != 0)
                return base + static_cast<std::size_t>(std::countl_zero(starts));
        }
        // Carries the set bits at the end of this word into the next one. If there are none, run
        // is 0 and the next word resets runStart.
        run = static_cast<std::size_t>(std::countr_one(w));
        runStart = base + 64 - run;
    }
    return std::nullopt;
}

// `data` must hold at least kAMapBytes bytes; the rest of the page starts as zeros before sealing.
Bytes mapPage(PageType type, std::uint64_t offset, const std::uint8_t* data)
{
    Bytes page(kPageSize);
    std::memcpy(page.data(), data, kAMapBytes);
    // A map page's BID is its own file offset.
    sealPage(page, type, offset, offset);
    return page;
}

}  // namespace

// A new section's bitmap with its own map pages already taken. Each bitmap byte is one page, and
// FMap and FPMap share the third page because both are written at the same offset in their
// sections.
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

// Even a request for zero sections makes one. All of them are created as new, so the first
// takeDirtyPages returns their pages.
AllocationMap::AllocationMap(std::uint64_t sections)
{
    for (std::uint64_t i = 0; i < std::max<std::uint64_t>(sections, 1); ++i)
        grow();
}

// Each section's page must pass the page check for its own offset, otherwise the whole read
// throws. Sections read this way start clean, since the file already holds their bitmaps.
AllocationMap AllocationMap::read(const File& file, std::uint64_t sections)
{
    AllocationMap map{NoSections{}};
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

// Extends all the per-section lists together, so one section number indexes each of them. The
// first free slot starts at 0, which is a valid lower bound for any bitmap.
void AllocationMap::addSection(const Bitmap& bits, bool created)
{
    m_bits.push_back(bits);
    m_freeSlots.push_back(countFree(bits));
    m_freeTotal += m_freeSlots.back();
    m_firstFree.push_back(0);
    m_blockRoom.push_back(kUnknownRoom);
    m_pageRoom.push_back(kUnknownRoom);
    m_longestRun.push_back(longestFreeRun(bits));
    m_dirty.push_back(false);
    m_new.push_back(created);
    // Has to follow the pushes above, because markDirty reads the section's entry in m_dirty.
    if (created)
        markDirty(m_bits.size() - 1);
}

void AllocationMap::grow()
{
    addSection(emptySection(m_bits.size()), true);
}

void AllocationMap::markDirty(std::uint64_t section)
{
    // The flag keeps a section from entering the list twice.
    if (m_dirty[section])
        return;
    m_dirty[section] = true;
    m_dirtySections.push_back(section);
}

// Counts pending frees too, so it can exceed what allocate could hand out before releaseFreed.
std::uint64_t AllocationMap::freeBytes() const
{
    return (m_freeTotal + m_pendingSlots) * kBlockAlign;
}

// Word by word from the first free slot; what it passes learns where that is.
std::optional<std::size_t> AllocationMap::findBlockRun(std::uint64_t section, std::size_t slots)
{
    const Bitmap& b = m_bits[section];
    std::size_t firstSeenFree = kSlotsPerSection;
    const std::optional<std::size_t> first = firstRun(
        kWordsPerSection, m_firstFree[section], slots,
        [&](std::size_t i) {
            ++m_searchSteps;
            return ~takenWord(b, i);
        },
        &firstSeenFree);
    // Nothing fits, but the scan passed every free slot from the old hint on, so the first one
    // seen is the new hint. It is kSlotsPerSection when none was free, and later searches then end
    // at once.
    if (!first)
        m_firstFree[section] = static_cast<std::uint16_t>(firstSeenFree);
    else
        m_firstFree[section] = static_cast<std::uint16_t>(firstSeenFree == *first ? *first + slots : firstSeenFree);
    return first;
}

// Pages are whole bytes of the bitmap: a word of them is eight of its words.
std::optional<std::size_t> AllocationMap::findPageRun(std::uint64_t section, std::size_t pages)
{
    const Bitmap& b = m_bits[section];
    constexpr std::size_t pageWords = (kAMapBytes + 63) / 64;
    // Rounding the hint down to its page is harmless, as a partly taken page never counts as free.
    // The hint is left unchanged here and remains a lower bound.
    const std::optional<std::size_t> first = firstRun(pageWords, m_firstFree[section] / kSlotsPerPage, pages,
                                                      [&](std::size_t i) {
                                                          std::uint64_t free = 0;
                                                          for (std::size_t w = i * 8; w < i * 8 + 8; ++w) {
                                                              free <<= 8;
                                                              // Words past the end of the bitmap shift in zeros,
                                                              // which read as taken, so no run reaches beyond the
                                                              // section.
                                                              if (w < kWordsPerSection) {
                                                                  ++m_searchSteps;
                                                                  free |= freeBytesOf(takenWord(b, w));
                                                              }
                                                          }
                                                          return free;
                                                      });
    if (first)
        return *first * kSlotsPerPage;
    return std::nullopt;
}

std::uint64_t AllocationMap::allocate(std::size_t bytes, bool page)
{
    const std::size_t slots = (bytes + kBlockAlign - 1) / kBlockAlign;
    // Leaves out the three pages a new section may need for its own maps. Any request that passes
    // therefore fits an empty section, which is what lets the loop below end by growing.
    if (slots == 0 || slots > kSlotsPerSection - std::size_t{8} * 3)
        throw Error::invalid("allocation of " + hex(bytes) + " bytes does not fit one AMap section");
    if (page && bytes % kPageSize != 0)
        throw Error::invalid("page allocation of " + hex(bytes) + " bytes is no whole number of pages");
    // Counted in slots for a block, in pages for pages.
    const auto units = static_cast<std::uint16_t>(page ? slots / kSlotsPerPage : slots);
    FirstAtLeastIndex& room = page ? m_pageRoom : m_blockRoom;
    // Starts at the section of the last allocation; earlier sections are not looked at by this
    // call. Growing adds an entry of unknown room at index s, so the search goes on there.
    for (std::uint64_t s = m_cursor;; ++s) {
        s = room.firstAtLeast(s, units);
        if (s == m_bits.size())
            grow();
        ++m_searchSteps;
        std::optional<std::size_t> first;
        // Too few free slots in total rules out a run without reading the bitmap.
        if (m_freeSlots[s] >= slots)
            first = page ? findPageRun(s, units) : findBlockRun(s, slots);
        if (!first) {
            // The section has no run of this many units, so its room is at most one less, and
            // later requests of this size skip it. The entry stays a valid upper bound while slots
            // are only taken.
            room.set(s, static_cast<std::uint16_t>(units - 1));
            continue;
        }
        const std::uint64_t offset = sectionOffset(s) + *first * kBlockAlign;
        takeRange(offset, slots * kBlockAlign);
        m_cursor = s;
        return offset;
    }
}

// The range must lie within one section and be wholly free, as both callers make sure; otherwise
// the free counts would no longer match the bitmap.
void AllocationMap::takeRange(std::uint64_t offset, std::size_t bytes)
{
    std::uint64_t s = (offset - kFirstAMapOffset) / kSectionSize;
    std::size_t first = static_cast<std::size_t>((offset - sectionOffset(s)) / kBlockAlign);
    std::size_t slots = (bytes + kBlockAlign - 1) / kBlockAlign;
    // Bit by bit up to a byte boundary, then whole bytes, then the rest.
    Bitmap& b = m_bits[s];
    const std::size_t end = first + slots;
    std::size_t i = first;
    for (; i < end && i % 8 != 0; ++i)
        setBit(b, i, true);
    // For slots 5 to 26, the loop above sets 5 to 7, two whole bytes cover 8 to 23, and the last
    // loop sets 24 to 26.
    const std::size_t wholeBytes = (end - i) / 8;
    std::memset(b.data() + i / 8, 0xFF, wholeBytes);
    for (i += wholeBytes * 8; i < end; ++i)
        setBit(b, i, true);
    m_freeSlots[s] = static_cast<std::uint16_t>(m_freeSlots[s] - slots);
    m_freeTotal -= slots;
    markDirty(s);
}

// Claims a range whose place is already known. It returns false and changes nothing if the range
// is empty, misaligned, outside the existing sections, crosses a section's end or touches a taken
// slot.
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
    takeRange(offset, bytes);
    return true;
}

// The slots stay taken in the bitmap, so allocate cannot reuse them until releaseFreed. Ranges
// with a bad start are ignored, and one that runs past its section is cut off there.
void AllocationMap::free(std::uint64_t offset, std::size_t bytes)
{
    if (offset < kFirstAMapOffset || offset % kBlockAlign != 0 || bytes == 0)
        return;
    const std::uint64_t section = (offset - kFirstAMapOffset) / kSectionSize;
    if (section >= m_bits.size())
        return;
    const std::size_t first = static_cast<std::size_t>((offset - sectionOffset(section)) / kBlockAlign);
    const std::size_t end = std::min(first + (bytes + kBlockAlign - 1) / kBlockAlign, kSlotsPerSection);
    const Bitmap& taken = m_bits[section];
    Bitmap* pending = nullptr;
    for (std::size_t i = first; i < end; ++i) {
        // Slots that are already free or already pending are skipped, so freeing a range twice
        // counts it once and the totals stay exact.
        if (!bitSet(taken, i))
            continue;
        if (!pending)
            pending = &m_pendingFree.try_emplace(section).first->second;
        if (bitSet(*pending, i))
            continue;
        setBit(*pending, i, true);
        ++m_pendingSlots;
    }
    if (pending)
        markDirty(section);
}

void AllocationMap::releaseFreed()
{
    for (const auto& [section, pending] : m_pendingFree) {
        Bitmap& b = m_bits[section];
        std::size_t freed = 0, first = kSlotsPerSection;
        for (std::size_t i = 0; i < kAMapBytes; ++i) {
            if (!pending[i])
                continue;
            // Finds the lowest freed slot: a pending byte 3 of 0x18 has three leading zeros, which
            // gives slot 27.
            first = std::min<std::size_t>(first, i * 8 + static_cast<std::size_t>(std::countl_zero(pending[i])));
            freed += static_cast<std::size_t>(std::popcount(pending[i]));
            b[i] = static_cast<std::uint8_t>(b[i] & ~pending[i]);
        }
        m_freeSlots[section] = static_cast<std::uint16_t>(m_freeSlots[section] + freed);
        m_freeTotal += freed;
        // The hint must not lie above a free slot, or searches would miss the space just released.
        m_firstFree[section] = static_cast<std::uint16_t>(std::min<std::size_t>(m_firstFree[section], first));
        // Released slots may have joined into longer runs, so the limits learned from failed
        // searches no longer hold.
        m_blockRoom.set(section, kUnknownRoom);
        m_pageRoom.set(section, kUnknownRoom);
    }
    m_pendingFree.clear();
    m_pendingSlots = 0;
    // What was written already shows these frees.
    for (std::uint64_t section : m_dirtySections)
        m_dirty[section] = false;
    m_dirtySections.clear();
}

// The bitmap as it goes to the file: pending frees show as free there while m_bits still holds
// them as taken.
AllocationMap::Bitmap AllocationMap::storedBitmap(std::uint64_t section) const
{
    Bitmap b = m_bits[section];
    auto pending = m_pendingFree.find(section);
    if (pending == m_pendingFree.end())
        return b;
    for (std::size_t i = 0; i < kAMapBytes; ++i)
        b[i] = static_cast<std::uint8_t>(b[i] & ~pending->second[i]);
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

// Returns each page with its file offset and clears the dirty and new marks, so the caller must
// write what it gets. With `all`, every section is included, changed or not.
std::vector<std::pair<std::uint64_t, Bytes>> AllocationMap::takeDirtyPages(bool all)
{
    std::vector<std::pair<std::uint64_t, Bytes>> pages;
    std::vector<std::uint64_t> fmapSections;
    const std::array<std::uint8_t, kAMapBytes> allSet = [] {
        std::array<std::uint8_t, kAMapBytes> a{};
        a.fill(0xFF);
        return a;
    }();
    std::vector<std::uint64_t> sections;
    if (all) {
        sections.resize(m_bits.size());
        for (std::uint64_t s = 0; s < m_bits.size(); ++s)
            sections[s] = s;
    } else {
        sections = std::move(m_dirtySections);
        // Sorted order puts sections of the same FMap next to each other, so comparing with the
        // last entry is enough to list each FMap once.
        std::sort(sections.begin(), sections.end());
    }
    // Needed in both cases: with `all` the list is still filled, and otherwise it has been moved
    // from.
    m_dirtySections.clear();
    for (std::uint64_t s : sections) {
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
            // Rounds down to the section that carries the FMap: for s = kHeaderFMapSections +
            // kSectionsPerFMap + 3 it is kHeaderFMapSections + kSectionsPerFMap.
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
        // Sections the map does not have yet are entered as 0, meaning no free run.
        for (std::uint64_t i = 0; i < kSectionsPerFMap; ++i)
            runs[i] = fmap + i < m_bits.size() ? m_longestRun[fmap + i] : 0;
        std::uint64_t at = sectionOffset(fmap) + kFMapOffsetInSection;
        pages.emplace_back(at, mapPage(PageType::FMap, at, runs.data()));
    }
    return pages;
}

}  // namespace pst::ndb
