#pragma once
// The allocation maps (MS-PST 2.2.2.7.2-2.2.2.7.6, 2.6.1): one AMap bit per 64
// bytes of each 253,952-byte section, plus the PMap, FMap and FPMap pages that
// sit at their fixed intervals. Held in memory while a store is written.
//
// Space freed in a transaction stays taken until the transaction's header is
// written (releaseFreed), so no live block or page is ever overwritten before
// the switch; the map pages written at commit already show it free.

#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/first_at_least_index.h"
#include "platform/pst/ndb/ndb_format.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pst::ndb {

class AllocationMap {
public:
    using Bitmap = std::array<std::uint8_t, kAMapBytes>;

    // A map of `sections` sections with only the map pages themselves taken.
    explicit AllocationMap(std::uint64_t sections = 1);

    // The AMap pages as stored; throws pst::Error (Corrupt) on a damaged one.
    static AllocationMap read(const File& file, std::uint64_t sections);

    std::uint64_t sectionCount() const { return m_bits.size(); }
    std::uint64_t fileEof() const { return sectionOffset(m_bits.size()); }
    std::uint64_t lastAMapOffset() const { return sectionOffset(m_bits.size() - 1); }
    // cbAMapFree as it is after releaseFreed(): free bits times 64.
    std::uint64_t freeBytes() const;

    // Space for `bytes` (rounded up to 64) inside one section, the first run
    // that fits from the section allocation is at; whole 512-byte pages at
    // 512-byte slots when `page`. Grows the map by whole sections when
    // nothing fits.
    std::uint64_t allocate(std::size_t bytes, bool page);
    // Takes a range known to be in use (rebuilding from the B-trees); false
    // when some of it was taken already or lies outside the map.
    bool markUsed(std::uint64_t offset, std::size_t bytes);
    // Frees a range at the next releaseFreed(). Only what the map holds
    // taken is freed, and once: a damaged file may free space its map shows
    // free already (a block its B-tree lists but its map does not, a range
    // freed twice, one past the map's end), and the free count must stay
    // what the bitmaps hold.
    void free(std::uint64_t offset, std::size_t bytes);
    void releaseFreed();
    // Allocation starts again from the first section (at each transaction).
    void rewind() { m_cursor = 0; }
    // Sections and bitmap positions the searches for free space looked at
    // so far: what allocate costs, for the tests that bound it.
    std::uint64_t searchSteps() const { return m_searchSteps; }

    // The map pages to write for every section changed since the last call
    // (or all when `all`): AMap, and the PMap, FMap and FPMap pages of
    // sections that have them. Each is a sealed Unicode page and its offset.
    std::vector<std::pair<std::uint64_t, Bytes>> takeDirtyPages(bool all);

    // Bitmap of one section as it will be stored (with pending frees applied).
    Bitmap storedBitmap(std::uint64_t section) const;
    // The FMap byte of a section: its longest run of free slots, at most 255.
    static std::uint8_t longestFreeRun(const Bitmap& bits);
    // Bits taken by the map pages of a section.
    static Bitmap emptySection(std::uint64_t section);

private:
    struct NoSections {};
    explicit AllocationMap(NoSections) {}
    // Takes a range whose slots are free.
    void takeRange(std::uint64_t offset, std::size_t bytes);
    void grow();
    void markDirty(std::uint64_t section);
    void addSection(const Bitmap& bits, bool created);
    std::optional<std::size_t> findBlockRun(std::uint64_t section, std::size_t slots);
    std::optional<std::size_t> findPageRun(std::uint64_t section, std::size_t pages);

    // A deque: growing it never copies the sections held (496 bytes for
    // every 248 KiB of the file), so the map's peak stays its size.
    std::deque<Bitmap> m_bits;
    std::vector<std::uint16_t> m_freeSlots;  // per section, pending frees not counted
    std::vector<std::uint16_t> m_firstFree;  // per section: every slot below it is taken
    // Per section, since its last free: fewer than the fewest slots a block
    // (pages a page run) was refused for, or kUnknownRoom. The search starts
    // at the first section at each transaction: the indexes take it past the
    // sections refused already without a look at each.
    FirstAtLeastIndex m_blockRoom;
    FirstAtLeastIndex m_pageRoom;
    std::uint64_t m_freeTotal = 0;           // the sum of m_freeSlots
    std::uint64_t m_pendingSlots = 0;        // bits set in m_pendingFree
    std::vector<std::uint8_t> m_longestRun;  // per section not dirty: longestFreeRun of its stored bitmap
    // By section: the slots to free at releaseFreed, each taken in m_bits.
    std::map<std::uint64_t, Bitmap> m_pendingFree;
    std::vector<bool> m_dirty;
    std::vector<std::uint64_t> m_dirtySections;  // those m_dirty holds, in no order
    std::vector<bool> m_new;                     // created since the last takeDirtyPages
    std::uint64_t m_cursor = 0;
    std::uint64_t m_searchSteps = 0;
};

}  // namespace pst::ndb
