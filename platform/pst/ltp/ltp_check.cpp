/*
 * Walks the on-disk structures of a node and turns each inconsistency into a line of text. The
 * checks build on one another: the property and table context checks run checkHeap first and go no
 * further if it found anything, and the name map check stops the same way after
 * checkPropertyContext. Exceptions thrown while the readers parse or fetch values are caught by
 * guarded and join the same list, so the caller sees one kind of result. checkFillLevels stands
 * alone and is called by none of the others.
 */
#include "platform/pst/ltp/ltp_check.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/store_error.h"

#include <algorithm>
#include <set>

namespace pst::ltp {
namespace {

using Findings = std::vector<std::string>;

void checkPages(const Heap& heap, Findings& out)
{
    const auto& pages = heap.pages();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Heap::Page& page = pages[p];
        const std::string where = "HN page " + std::to_string(p) + ": ";
        std::size_t empty = 0;
        // Two equal neighbouring offsets enclose a zero-length allocation, which is how a freed
        // one looks. Offsets 12, 20, 20, 36 describe three allocations of 8, 0 and 16 bytes, so
        // cFree must be 1.
        for (std::size_t i = 1; i < page.offsets.size(); ++i)
            if (page.offsets[i] == page.offsets[i - 1])
                ++empty;
        if (empty != page.freeCount)
            out.push_back(where + "cFree " + std::to_string(page.freeCount) + ", but " + std::to_string(empty) +
                          " allocations are free");
        // Each page is judged by itself and may have either format's block size. The last page is
        // exempt because a node's data rarely fills its final block.
        bool whole = page.data.size() == kHeapPageSize || page.data.size() == kAnsiHeapPageSize;
        if (p + 1 < pages.size() && !whole)
            out.push_back(where + hex(page.data.size()) + " bytes; every page but the last must be a whole block");
    }
}

void checkLevels(const Heap& heap, Findings& out)
{
    for (std::size_t p = 0; p < heap.pages().size(); ++p) {
        const Heap::Page& page = heap.pages()[p];
        // The expected level comes from the page's own free space, while the stored one may sit in
        // another page's header: that of page 5 is kept in page 0.
        std::uint8_t expected = fillLevel(page.freeBytes());
        if (heap.storedFillLevel(p) != expected)
            out.push_back("HN page " + std::to_string(p) + ": fill level " + hex(heap.storedFillLevel(p)) +
                          ", expected " + hex(expected) + " for " + std::to_string(page.freeBytes()) + " free bytes");
    }
}

// Runs fn and records an exception as one finding. Findings that fn added before throwing stay in
// the list, but the rest of fn is skipped, so the extent of each guarded call decides how much
// checking one error costs.
template <typename Fn>
void guarded(Findings& out, Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        out.push_back(e.what());
    }
}

void checkRowMatrixBlocks(const TableContext& tc, Findings& out)
{
    // Without rows, or with rows small enough for a heap allocation, there are no separate row
    // blocks to measure. Only a subnode's data is split into them.
    if (tc.rowsHnid() == 0 || isHeapId(tc.rowsHnid()))
        return;
    const ndb::NodeContent& rows = tc.content().subnodes.at(tc.rowsHnid());
    // Comparing b + 1 with the size, instead of b with the size - 1, keeps an empty block list
    // from wrapping around to a huge count.
    for (std::size_t b = 0; b + 1 < rows.blocks.size(); ++b)
        if (rows.blocks[b].size() != kHeapPageSize && rows.blocks[b].size() != kAnsiHeapPageSize)
            out.push_back("TC row matrix block " + std::to_string(b) + ": " + hex(rows.blocks[b].size()) +
                          " bytes; every block but the last must be whole");
}

void checkColumns(const TableContext& tc, Findings& out)
{
    const auto& cols = tc.columns();
    for (std::size_t i = 1; i < cols.size(); ++i)
        if (!(cols[i - 1].tag < cols[i].tag))
            out.push_back("TCOLDESC " + hex(cols[i].tag.value()) + " not sorted after " + hex(cols[i - 1].tag.value()));
    // One element per byte of the row, holding the index of the column that claimed the byte, or
    // -1 while it is free.
    std::vector<int> owner(tc.rowSize(), -1);
    std::set<std::uint8_t> bits;
    const auto& ends = tc.groupEnds();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const ColumnDescriptor& c = cols[i];
        const std::string where = "TCOLDESC " + hex(c.tag.value()) + ": ";
        if (!bits.insert(c.bit).second)
            out.push_back(where + "iBit " + hex(c.bit) + " used twice");
        // A row holds its 4- and 8-byte cells first, then the 2-byte cells, then the 1-byte cells.
        // With group ends 20, 24 and 26, a 2-byte cell must lie within bytes 20 to 23 and a 1-byte
        // cell within 24 to 25.
        std::size_t groupBegin = c.size >= 4 ? 0 : (c.size == 2 ? ends[kTciFourByteEnd] : ends[kTciTwoByteEnd]);
        std::size_t groupEnd = c.size >= 4 ? ends[kTciFourByteEnd]
                                           : (c.size == 2 ? ends[kTciTwoByteEnd] : ends[kTciOneByteEnd]);
        if (c.offset < groupBegin || std::size_t{c.offset} + c.size > groupEnd)
            out.push_back(where + "cell at " + hex(c.offset) + " outside the " + std::to_string(c.size) +
                          "-byte cells");
        // A cell reaching past the row has been reported by the group test, so the loop merely
        // stops at the row's end. It also leaves at the first byte already claimed, giving one
        // overlap finding per column instead of one per byte.
        for (std::size_t b = c.offset; b < std::size_t{c.offset} + c.size && b < owner.size(); ++b) {
            if (owner[b] >= 0) {
                out.push_back(where + "overlaps " + hex(cols[static_cast<std::size_t>(owner[b])].tag.value()));
                break;
            }
            owner[b] = static_cast<int>(i);
        }
        if (c.tag == mapi::PidTagLtpRowId && (c.offset != kRowIdOffset || c.bit != 0))
            out.push_back(where + "the row id must lie at offset 0, bit 0");
        if (c.tag == mapi::PidTagLtpRowVer && (c.offset != kRowVersionOffset || c.bit != 1))
            out.push_back(where + "the row version must lie at offset 4, bit 1");
    }
}

void checkRows(const TableContext& tc, Findings& out)
{
    std::vector<bool> seen(tc.rowCount(), false);
    const ColumnDescriptor* idColumn = tc.column(mapi::PidTagLtpRowId);
    for (const auto& [id, number] : tc.rowIndexEntries()) {
        if (seen[number])
            out.push_back("TC row index: row " + std::to_string(number) + " listed twice");
        seen[number] = true;
        // A table without a row id column offers nothing to compare the index with, so there only
        // duplicate row numbers are looked for.
        if (idColumn && tc.rowId(number) != id)
            out.push_back("TC row index: row id " + hex(id) + " points at row " + std::to_string(number) +
                          " whose row id is " + hex(tc.rowId(number)));
    }
    // The cells are read just to see whether reading throws; their values are dropped. Guarding
    // each cell separately lets one damaged cell be reported without hiding the others.
    for (std::size_t r = 0; r < tc.rowCount(); ++r)
        for (const ColumnDescriptor& c : tc.columns())
            guarded(out, [&] { tc.cell(r, c); });
}

void checkBuckets(const PropertyContext& pc, const NameIdMap& map, Findings& out)
{
    auto count = pc.find(mapi::PidTagNameidBucketCount);
    // Everything below computes buckets modulo 251, so with another count nearly every record
    // would seem misplaced. One finding replaces that flood.
    if (!count || count->asInteger32() != static_cast<std::int32_t>(kNameMapBuckets)) {
        out.push_back("name-to-id map: bucket count is not 251");
        return;
    }
    Bytes entries = pc.get(mapi::PidTagNameidStreamEntry).data();
    // Counts the bucket records that name each entry, including records that turn out not to match
    // it.
    std::vector<int> filed(map.size(), 0);
    for (const PropertyContext::Entry& e : pc.entries()) {
        if (e.tag.id < mapi::kNameidBucketBase || e.tag.id >= mapi::kNameidBucketBase + kNameMapBuckets)
            continue;
        std::size_t bucket = e.tag.id - mapi::kNameidBucketBase;
        Bytes data = pc.get(e.tag.id).data();
        const std::string where = "name-to-id map bucket " + std::to_string(bucket) + ": ";
        if (data.size() % kNameIdRecordSize != 0) {
            out.push_back(where + hex(data.size()) + " bytes is no whole number of records");
            continue;
        }
        for (std::size_t i = 0; i < data.size(); i += kNameIdRecordSize) {
            std::uint32_t hash = loadU32(data.data() + i);
            std::uint16_t guidAndKind = loadU16(data.data() + i + 4);
            std::uint16_t index = loadU16(data.data() + i + 6);
            if (index >= map.size()) {
                out.push_back(where + "names entry " + hex(index) + " past the entry stream");
                continue;
            }
            ++filed[index];
            const PropertyName& name = map.names()[index];
            // Entry 3 starts at byte 24 of the entry stream, so its GUID and kind word is at byte
            // 28. The hash is compared with nameHash instead of the entry's first field, because
            // for a string name that field is an offset into the string stream.
            std::uint16_t entryGuidAndKind = loadU16(entries.data() + std::size_t{index} * kNameIdRecordSize + 4);
            if (hash != nameHash(name) || guidAndKind != entryGuidAndKind)
                out.push_back(where + "record of entry " + hex(index) + " does not match the entry");
            else if ((hash ^ guidAndKind) % kNameMapBuckets != bucket)
                out.push_back(where + "entry " + hex(index) + " belongs in bucket " +
                              std::to_string((hash ^ guidAndKind) % kNameMapBuckets));
        }
    }
    // A count of 0 means a lookup through the buckets would miss the name; 2 or more means it was
    // filed repeatedly.
    for (std::size_t i = 0; i < filed.size(); ++i)
        if (filed[i] != 1)
            out.push_back("name-to-id map: entry " + hex(i) + " is filed in " + std::to_string(filed[i]) + " buckets");
}

}  // namespace

Findings checkHeap(const ndb::NodeContent& content)
{
    Findings out;
    guarded(out, [&] { checkPages(Heap(content), out); });
    return out;
}

Findings checkFillLevels(const ndb::NodeContent& content)
{
    Findings out;
    guarded(out, [&] { checkLevels(Heap(content), out); });
    return out;
}

Findings checkPropertyContext(const ndb::NodeContent& content)
{
    Findings out = checkHeap(content);
    // The property context is read through the heap, so its findings would only repeat damage
    // already reported.
    if (!out.empty())
        return out;
    if (content.blocks.size() > kMaxPropertyContextPages)
        out.push_back("PC: heap of " + std::to_string(content.blocks.size()) + " pages; libpff reads at most " +
                      std::to_string(kMaxPropertyContextPages));
    guarded(out, [&] {
        PropertyContext pc(content);
        for (const PropertyContext::Entry& e : pc.entries()) {
            if (!isKnownType(e.tag.type))
                out.push_back("PC: property " + hex(e.tag.value()) + " of unknown type");
            // The inner guard lets the loop continue after a bad value; the outer one catches a
            // context that cannot be opened at all.
            guarded(out, [&] { pc.get(e.tag.id); });
        }
    });
    return out;
}

Findings checkTableContext(const ndb::NodeContent& content)
{
    Findings out = checkHeap(content);
    if (!out.empty())
        return out;
    guarded(out, [&] {
        TableContext tc(content);
        checkColumns(tc, out);
        checkRowMatrixBlocks(tc, out);
        checkRows(tc, out);
    });
    return out;
}

Findings checkNameIdMap(const ndb::NodeContent& content)
{
    Findings out = checkPropertyContext(content);
    // Any finding ends the check here, even the one about too many heap pages, so buckets are
    // compared only for a context that passed.
    if (!out.empty())
        return out;
    guarded(out, [&] {
        PropertyContext pc(content);
        NameIdMap map(pc);
        checkBuckets(pc, map, out);
    });
    return out;
}

}  // namespace pst::ltp
