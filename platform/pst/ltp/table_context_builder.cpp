/*
 * Builds a table context and keeps it ready for further edits. Row bytes live in m_rows; a
 * variable-size value set on a new row waits in m_cellData, with a reference number in its cell,
 * until layOutNewRows() moves it into the heap or a subnode and puts the HNID there. Slots below
 * m_laidOut hold HNIDs, the rest reference numbers. Removing a row or adding an id out of order
 * sets m_relayout, and the next layout starts over in a new heap. After build(), written() reports
 * where blocks went, so that the next build can be an edit.
 */
#include "platform/pst/ltp/table_context_builder.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {
namespace {

// Fills a reserved item, leaving its page alone when the bytes are the same:
// a page left alone is not written again.
void setItem(HeapBuilder& heap, std::uint32_t hid, ByteSpan data)
{
    const ByteSpan now = heap.item(hid);
    if (now.size() == data.size() && std::equal(data.begin(), data.end(), now.begin()))
        return;
    std::span<std::byte> target = heap.mutableItem(hid);
    std::copy(data.begin(), data.end(), target.begin());
}

}  // namespace

// Works out the cell offsets, then hands over to the constructor that checks a finished layout.
// The row id and row version columns come first even when the caller leaves them out, which puts
// the row id at offset 0, where RowMatrix reads it.
TableContextBuilder::TableContextBuilder(const std::vector<PropertyTag>& columns, SubnodeIdSource newSubnodeId)
    : m_newSubnodeId(std::move(newSubnodeId))
{
    std::vector<PropertyTag> order{mapi::PidTagLtpRowId, mapi::PidTagLtpRowVer};
    for (PropertyTag t : columns) {
        // Compared by id alone, so one property with two types is refused too. The two columns put
        // in above may be named again.
        if (std::find_if(order.begin(), order.end(), [&](PropertyTag o) { return o.id == t.id; }) != order.end()) {
            if (t != mapi::PidTagLtpRowId && t != mapi::PidTagLtpRowVer)
                throw Error::invalid("TC: column " + hex(t.value()) + " given twice");
            continue;
        }
        order.push_back(t);
    }
    std::vector<ColumnDescriptor> layout;
    std::uint16_t offset = 0;
    // Three passes, widest cells first; the pass for 8 takes the 4-byte cells as well, in the
    // order given. Columns of 4, 4, 1, 8 and 2 bytes get offsets 0, 4, 18, 8 and 16.
    for (std::uint8_t width : {std::uint8_t{8}, std::uint8_t{2}, std::uint8_t{1}}) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::uint8_t size = cellSize(order[i].type);
            bool inGroup = width == 8 ? size >= 4 : size == width;
            if (!inGroup)
                continue;
            // The bit is the place in `order`, not in the row. With too many columns it would
            // wrap, but the other constructor refuses more than 255 before it looks at the bits.
            layout.push_back({order[i], offset, size, static_cast<std::uint8_t>(i)});
            offset = static_cast<std::uint16_t>(offset + size);
        }
    }
    *this = TableContextBuilder(std::move(layout), std::move(m_newSubnodeId), true);
}

TableContextBuilder TableContextBuilder::withLayout(std::vector<ColumnDescriptor> columns, SubnodeIdSource newSubnodeId)
{
    return TableContextBuilder(std::move(columns), std::move(newSubnodeId), true);
}

// The other ways to make a builder end here, so the rules on a layout are checked in one place:
// bits that are distinct and below the column count, cells that do not overlap, and size groups in
// order.
TableContextBuilder::TableContextBuilder(std::vector<ColumnDescriptor> columns, SubnodeIdSource newSubnodeId, bool)
    : m_columns(std::move(columns)), m_newSubnodeId(std::move(newSubnodeId))
{
    if (m_columns.size() > 0xFF)
        throw Error::invalid("TC: " + std::to_string(m_columns.size()) + " columns, at most 255");
    // Brings equal ids next to each other for the check below, and is the order in which build()
    // writes the descriptors.
    std::sort(m_columns.begin(), m_columns.end(),
              [](const ColumnDescriptor& a, const ColumnDescriptor& b) { return a.tag < b.tag; });
    // Group ends: the 4/8-byte cells come first, then 2-byte, then 1-byte ones.
    std::size_t ends[3] = {0, 0, 0};
    std::vector<bool> bits(m_columns.size(), false);
    std::vector<std::uint8_t> used;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnDescriptor& c = m_columns[i];
        if (i > 0 && m_columns[i - 1].tag.id == c.tag.id)
            throw Error::invalid("TC: column " + hex(c.tag.id) + " given twice");
        if (c.size != cellSize(c.tag.type))
            throw Error::invalid("TC: column " + hex(c.tag.value()) + " of " + hex(c.size) + " bytes");
        if (c.bit >= m_columns.size() || bits[c.bit])
            throw Error::invalid("TC: column " + hex(c.tag.value()) + " has a taken or too high iBit " + hex(c.bit));
        bits[c.bit] = true;
        std::size_t group = c.size >= 4 ? 0 : (c.size == 2 ? 1 : 2);
        ends[group] = std::max(ends[group], std::size_t{c.offset} + c.size);
        if (used.size() < std::size_t{c.offset} + c.size)
            used.resize(std::size_t{c.offset} + c.size, 0);
        for (std::size_t b = c.offset; b < std::size_t{c.offset} + c.size; ++b)
            if (used[b]++ != 0)
                throw Error::invalid("TC: column " + hex(c.tag.value()) + " overlaps another cell");
    }
    // An empty group ends where the one before it does: ends of 8, 0 and 19 become 8, 8 and 19.
    ends[1] = std::max(ends[1], ends[0]);
    ends[2] = std::max(ends[2], ends[1]);
    // A second pass, since a group's begin is known once every cell has been seen. A 1-byte cell
    // at 4 between 4-byte cells at 0 and 8 overlaps nothing, yet fails here, because its group
    // begins at 12.
    for (const ColumnDescriptor& c : m_columns) {
        std::size_t group = c.size >= 4 ? 0 : (c.size == 2 ? 1 : 2);
        std::size_t begin = group == 0 ? 0 : ends[group - 1];
        if (c.offset < begin)
            throw Error::invalid("TC: column " + hex(c.tag.value()) + " lies outside its size group");
    }
    m_groupEnds = {static_cast<std::uint16_t>(ends[0]), static_cast<std::uint16_t>(ends[1]),
                   static_cast<std::uint16_t>(ends[2]),
                   static_cast<std::uint16_t>(ends[2] + (m_columns.size() + 7) / 8)};
    m_rowSize = m_groupEnds[kTciBitmapEnd];
    m_rows = RowMatrix(m_rowSize);
    const ColumnDescriptor* id = nullptr;
    for (const ColumnDescriptor& c : m_columns)
        if (c.tag == mapi::PidTagLtpRowId)
            id = &c;
    // RowMatrix stores and loads the id at that fixed offset without asking the layout.
    if (!id || id->offset != kRowIdOffset)
        throw Error::invalid("TC: the row id column must lie at offset 0");
}

// Copies the rows and values into a new builder under the same column layout. Rows are added by
// row number, so they keep their order.
TableContextBuilder TableContextBuilder::from(const TableContext& table, SubnodeIdSource newSubnodeId)
{
    TableContextBuilder b = withLayout(table.columns(), std::move(newSubnodeId));
    // Keeps the subnode id of the old matrix, so that build() asks for no new one.
    if (table.rowsHnid() != 0 && !isHeapId(table.rowsHnid()))
        b.m_rowMatrixId = table.rowsHnid();
    std::vector<std::uint32_t> idOf(table.rowCount());
    std::vector<bool> listed(table.rowCount(), false);
    for (const auto& [id, number] : table.rowIndexEntries()) {
        // The index has as many entries as the table has rows, with numbers in range, so if none
        // repeats, every row has its id in idOf.
        if (listed[number])
            throw Error::corrupt("TC row index: row " + std::to_string(number) + " listed twice");
        listed[number] = true;
        idOf[number] = id;
    }
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        b.addRow(idOf[i]);
        for (const ColumnDescriptor& c : table.columns())
            if (auto v = table.cell(i, c))
                b.setCell(idOf[i], c.tag, *v);
    }
    return b;
}

std::size_t TableContextBuilder::columnIndex(PropertyTag tag) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].tag == tag)
            return i;
    throw Error::invalid("TC: no column " + hex(tag.value()));
}

std::optional<std::size_t> TableContextBuilder::findSlot(std::uint32_t rowId) const
{
    const std::optional<std::size_t> slot = m_rows.find(rowId);
    // A removed row stays in m_rows until the next layout. If its id was added again, find() gives
    // the newer slot, so the mark on the old one does not hide it.
    if (!slot || m_removed.count(*slot) != 0)
        return std::nullopt;
    return slot;
}

std::size_t TableContextBuilder::slotOf(std::uint32_t rowId) const
{
    const std::optional<std::size_t> slot = findSlot(rowId);
    if (!slot)
        throw Error::invalid("TC: no row " + hex(rowId));
    return *slot;
}

void TableContextBuilder::setExists(std::byte* row, const ColumnDescriptor& c, bool exists)
{
    std::byte& b = row[m_groupEnds[kTciOneByteEnd] + c.bit / 8];
    std::byte mask{static_cast<std::uint8_t>(0x80u >> (c.bit % 8))};
    b = exists ? (b | mask) : (b & ~mask);
}

void TableContextBuilder::reserve(std::size_t rows)
{
    std::size_t variable = 0;
    for (const ColumnDescriptor& c : m_columns)
        variable += isInlineInTable(c.tag.type) ? 0 : 1;
    m_cellRefs.reserve(rows * variable);
}

void TableContextBuilder::addRow(std::uint32_t rowId)
{
    if (rowCount() >= 0xFFFFFFFEu)
        throw Error::invalid("TC: too many rows");
    // An id above the highest cannot be taken, so a table filled in rising order skips the lookup.
    // The highest counts removed rows too.
    if (m_rows.size() > 0 && rowId <= m_rows.highestId()) {
        if (contains(rowId))
            throw Error::invalid("TC: row id " + hex(rowId) + " is taken");
        m_relayout = true;  // the row index grows only at its end
    }
    m_rows.push(rowId);
    // push() has stored the id already; this also sets its bit in the cell existence block.
    setCell(rowId, mapi::PidTagLtpRowId, PropertyValue::integer32(static_cast<std::int32_t>(rowId)));
}

bool TableContextBuilder::removeRow(std::uint32_t rowId)
{
    const std::optional<std::size_t> slot = findSlot(rowId);
    if (!slot)
        return false;
    // Just a mark: the other slots keep their numbers, and startLayout() later leaves the row and
    // its values behind.
    m_removed.insert(*slot);
    m_relayout = true;
    return true;
}

std::uint32_t TableContextBuilder::newId()
{
    if (!m_newSubnodeId)
        throw Error::invalid("TC: the table needs a subnode, and no subnode ids were given");
    return m_newSubnodeId();
}

// Gives the bytes behind an HNID, 0 standing for an empty value. The span borrows from the heap or
// from m_largeCells, so use it before either changes.
ByteSpan TableContextBuilder::storedValue(std::uint32_t hnid) const
{
    if (hnid == 0)
        return {};
    if (isHeapId(hnid))
        return m_heap->item(hnid);
    return m_largeCells.at(hnid).data;
}

std::uint32_t TableContextBuilder::storeValue(ByteSpan data)
{
    // An empty value takes no storage; the bit in the cell existence block tells it from a missing
    // cell.
    if (data.empty())
        return 0;
    if (data.size() <= kMaxHeapItem)
        return m_heap->allocate(data);
    std::uint32_t id = newId();
    m_largeCells[id].data = Bytes(data.begin(), data.end());
    return id;
}

void TableContextBuilder::dropValue(std::uint32_t hnid)
{
    if (hnid == 0)
        return;
    if (isHeapId(hnid))
        m_heap->free(hnid);
    else
        m_largeCells.erase(hnid);
}

// A row's block in the row matrix changes: its committed block no longer holds it.
void TableContextBuilder::setCell(std::uint32_t rowId, PropertyTag tag, const PropertyValue& value)
{
    // Checked here because the other setCell() sees just bytes: an integer and a floating-point
    // value of 4 bytes would look the same to it.
    if (value.type() != tag.type)
        throw Error::invalid("TC: column " + hex(tag.value()) + " given a value of type " +
                             hex(static_cast<std::uint16_t>(value.type())));
    setCell(rowId, tag, ByteSpan(value.data()));
}

void TableContextBuilder::setCell(std::uint32_t rowId, PropertyTag tag, ByteSpan data)
{
    const ColumnDescriptor& c = m_columns[columnIndex(tag)];
    const std::size_t slot = slotOf(rowId);
    std::byte* row = m_rows.mutableRow(slot);
    if (isInlineInTable(tag.type)) {
        if (data.size() != c.size)
            throw Error::invalid("TC: column " + hex(tag.value()) + " given " + std::to_string(data.size()) + " bytes");
        std::memcpy(row + c.offset, data.data(), c.size);
    } else if (laidOut(slot)) {
        // The row holds the reference to the old value, so that value goes before the HNID is
        // overwritten. `data` must not view it, as it is gone before storeValue() reads.
        dropValue(loadU32(row + c.offset));
        storeU32(row + c.offset, storeValue(data));
    } else {
        // The number stored is the index plus one, since 0 means no value: m_cellRefs[0] is stored
        // as 1. A value set again gets a new entry, and the old bytes stay unused until the layout
        // drops them.
        m_cellRefs.push_back({m_cellData.size(), data.size()});
        m_cellData.insert(m_cellData.end(), data.begin(), data.end());
        storeU32(row + c.offset, static_cast<std::uint32_t>(m_cellRefs.size()));
    }
    setExists(row, c, true);
}

void TableContextBuilder::clearCell(std::uint32_t rowId, PropertyTag tag)
{
    const ColumnDescriptor& c = m_columns[columnIndex(tag)];
    const std::size_t slot = slotOf(rowId);
    std::byte* row = m_rows.mutableRow(slot);
    if (laidOut(slot) && !isInlineInTable(tag.type))
        dropValue(loadU32(row + c.offset));
    // The zero matters beyond the bit: layOutNewRows() goes by the reference alone and would still
    // store the old value of a new row.
    std::memset(row + c.offset, 0, c.size);
    setExists(row, c, false);
}

std::optional<PropertyValue> TableContextBuilder::cell(std::uint32_t rowId, PropertyTag tag) const
{
    const ColumnDescriptor& c = m_columns[columnIndex(tag)];
    const std::size_t slot = slotOf(rowId);
    const std::byte* row = m_rows.row(slot);
    std::byte b = row[m_groupEnds[kTciOneByteEnd] + c.bit / 8];
    if ((std::to_integer<unsigned>(b) & (0x80u >> (c.bit % 8))) == 0)
        return std::nullopt;
    if (isInlineInTable(tag.type))
        return PropertyValue(tag.type, Bytes(row + c.offset, row + c.offset + c.size));
    if (laidOut(slot)) {
        ByteSpan data = storedValue(loadU32(row + c.offset));
        return PropertyValue(tag.type, Bytes(data.begin(), data.end()));
    }
    const CellRef& ref = m_cellRefs[loadU32(row + c.offset) - 1];
    auto begin = m_cellData.begin() + static_cast<std::ptrdiff_t>(ref.offset);
    return PropertyValue(tag.type, Bytes(begin, begin + static_cast<std::ptrdiff_t>(ref.size)));
}

// Lays the whole table out again in a new heap: laid-out rows give their
// cells back to m_cellData, removed rows leave, and slots become row numbers.
void TableContextBuilder::startLayout()
{
    // This matrix and the heap below are new and have no written blocks, so the next build() gives
    // whole contents, not an edit.
    RowMatrix rows(m_rowSize);
    for (std::size_t s = 0; s < m_rows.size(); ++s) {
        if (m_removed.count(s) != 0)
            continue;
        const std::byte* from = m_rows.row(s);
        rows.push(loadU32(from + kRowIdOffset));
        std::byte* row = rows.mutableRow(rows.size() - 1);
        std::copy(from, from + m_rowSize, row);
        if (s >= m_laidOut)
            continue;
        for (const ColumnDescriptor& c : m_columns) {
            if (isInlineInTable(c.tag.type))
                continue;
            std::uint32_t hnid = loadU32(row + c.offset);
            std::byte bits = row[m_groupEnds[kTciOneByteEnd] + c.bit / 8];
            std::uint32_t ref = 0;
            if (std::to_integer<unsigned>(bits) & (0x80u >> (c.bit % 8))) {
                ByteSpan data = storedValue(hnid);
                m_cellRefs.push_back({m_cellData.size(), data.size()});
                m_cellData.insert(m_cellData.end(), data.begin(), data.end());
                ref = static_cast<std::uint32_t>(m_cellRefs.size());
            }
            storeU32(row + c.offset, ref);
        }
    }
    m_rows = std::move(rows);
    m_removed.clear();
    m_laidOut = 0;

    // Not before this point: the loop above still reads values out of the old heap and
    // m_largeCells.
    m_heap.emplace(kClientTable);
    // These two ids stay the same until the next new layout, so later builds overwrite the items
    // in place.
    m_indexHeader = m_heap->reserve(kBTreeHeaderSize);
    m_info = m_heap->reserve(kTableInfoSize + m_columns.size() * kColumnDescriptorSize);
    m_heap->setUserRoot(m_info);
    m_largeCells.clear();
    m_indexLeaves.clear();
    m_leafKeys.clear();
    m_lastLeafRecords = 0;
    m_indexNodes.clear();
    m_matrixHid = 0;
    m_relayout = false;
}

// Adds (row id, row number) records above every id in the index: the last
// leaf fills up, new leaves follow, and the few index nodes above them are
// written again.
void TableContextBuilder::appendIndex(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& records)
{
    HeapBuilder& heap = *m_heap;
    // Leaf records and index entries are alike in size, so one limit serves both: a 4-byte row id,
    // then a 4-byte row number or HID.
    constexpr std::size_t recordSize = kRowIdSize + kRowIndexSize;
    constexpr std::size_t perNode = kMaxHeapItem / recordSize;
    auto encode = [&](ByteWriter& w, std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            w.u32(records[i].first);
            w.u32(records[i].second);
        }
    };
    std::size_t done = 0;
    // If a leaf took 400 records and the last held 390, then of 25 new ones 10 would go in here
    // and 15 would start a new leaf.
    if (!m_indexLeaves.empty() && m_lastLeafRecords < perNode && !records.empty()) {
        std::size_t take = std::min(perNode - m_lastLeafRecords, records.size());
        ByteSpan old = heap.item(m_indexLeaves.back());
        ByteWriter w(old.size() + take * recordSize);
        w.bytes(old);
        encode(w, 0, take);
        m_indexLeaves.back() = heap.replace(m_indexLeaves.back(), w.data());
        m_lastLeafRecords += take;
        done = take;
    }
    while (done < records.size()) {
        std::size_t take = std::min(perNode, records.size() - done);
        ByteWriter w(take * recordSize);
        encode(w, done, take);
        m_indexLeaves.push_back(heap.allocate(w.data()));
        // A leaf's first key stays as it is, since later records go in behind it.
        m_leafKeys.push_back(records[done].first);
        m_lastLeafRecords = take;
        done += take;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> level;  // first key, HID
    level.reserve(m_indexLeaves.size());
    for (std::size_t i = 0; i < m_indexLeaves.size(); ++i)
        level.emplace_back(m_leafKeys[i], m_indexLeaves[i]);
    std::vector<std::uint32_t> nodes;
    std::size_t levels = 0;
    // Adds levels until one node is left: at 400 entries a node, 900 leaves would need 3 nodes,
    // then 1 above them, so 2 levels. A single leaf is itself the root, with 0 levels.
    while (level.size() > 1) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> above;
        for (std::size_t i = 0; i < level.size(); i += perNode) {
            std::size_t take = std::min(perNode, level.size() - i);
            ByteWriter w(take * recordSize);
            for (std::size_t k = i; k < i + take; ++k) {
                w.u32(level[k].first);
                w.u32(level[k].second);
            }
            std::size_t n = nodes.size();
            std::uint32_t hid = 0;
            if (n >= m_indexNodes.size())
                hid = heap.allocate(w.data());
            else if (ByteSpan now = heap.item(m_indexNodes[n]);
                     std::equal(now.begin(), now.end(), w.data().begin(), w.data().end()))
                hid = m_indexNodes[n];  // unchanged: its page stays as written
            else
                hid = heap.replace(m_indexNodes[n], w.data());
            nodes.push_back(hid);
            above.emplace_back(level[i].first, hid);
        }
        level = std::move(above);
        ++levels;
    }
    for (std::size_t n = nodes.size(); n < m_indexNodes.size(); ++n)
        heap.free(m_indexNodes[n]);
    m_indexNodes = std::move(nodes);

    ByteWriter w;
    w.u8(kClientBTree);
    w.u8(static_cast<std::uint8_t>(kRowIdSize));
    w.u8(static_cast<std::uint8_t>(kRowIndexSize));
    w.u8(static_cast<std::uint8_t>(levels));
    w.u32(level.empty() ? 0 : level.front().second);
    setItem(heap, m_indexHeader, w.data());
}

void TableContextBuilder::layOutNewRows(const std::function<void()>& beforeCells)
{
    if (m_relayout || !m_heap)
        startLayout();
    const std::size_t rows = m_rows.size();  // no removed slots: they relayout

    std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
    index.reserve(rows - m_laidOut);
    for (std::size_t n = m_laidOut; n < rows; ++n)
        index.emplace_back(loadU32(m_rows.row(n) + kRowIdOffset), static_cast<std::uint32_t>(n));
    // appendIndex() needs rising ids, while a new layout keeps rows in the order they were added:
    // ids 5, 9 and 7 become (5, 0), (7, 2) and (9, 1).
    if (!std::is_sorted(index.begin(), index.end()))
        std::sort(index.begin(), index.end());
    appendIndex(index);
    // By now the number of rows is final and the index is in the heap; build() uses this point to
    // reserve the matrix ahead of the values.
    if (beforeCells)
        beforeCells();

    for (std::size_t n = m_laidOut; n < rows; ++n) {
        std::byte* row = m_rows.mutableRow(n);
        for (const ColumnDescriptor& c : m_columns) {
            if (isInlineInTable(c.tag.type))
                continue;
            std::uint32_t ref = loadU32(row + c.offset);
            std::uint32_t hnid = 0;
            if (ref != 0) {
                const CellRef& cell = m_cellRefs[ref - 1];
                hnid = storeValue(ByteSpan(m_cellData).subspan(cell.offset, cell.size));
            }
            storeU32(row + c.offset, hnid);
        }
    }
    m_laidOut = rows;
    // New objects rather than clear(), to release the memory. Reference numbers start at 1 again
    // for the rows that follow.
    m_cellData = Bytes();
    m_cellRefs = std::vector<CellRef>();
}

void TableContextBuilder::layOut()
{
    layOutNewRows({});
}

ndb::NodeContent TableContextBuilder::build() &
{
    return build(false);
}

// Uses the builder up: large values and blocks are let go as their content is made, which saves
// holding them twice.
ndb::NodeContent TableContextBuilder::build() &&
{
    return build(true);
}

ndb::NodeContent TableContextBuilder::build(bool spend)
{
    std::size_t matrixSize = 0;
    bool inHeap = false;
    layOutNewRows([&] {
        // Removed rows are gone by now.
        matrixSize = m_rows.size() * m_rowSize;
        inHeap = matrixSize > 0 && matrixSize <= kMaxHeapItem;
        HeapBuilder& heap = *m_heap;
        // Zero bytes for now: new cells have no HNIDs yet, so the rows are copied in further down.
        if (inHeap)
            m_matrixHid = m_matrixHid ? heap.replace(m_matrixHid, Bytes(matrixSize)) : heap.reserve(matrixSize);
        else if (m_matrixHid) {
            heap.free(m_matrixHid);
            m_matrixHid = 0;
        }
    });
    HeapBuilder& heap = *m_heap;

    ndb::NodeContent out;
    for (auto& [id, cell] : m_largeCells) {
        ndb::NodeContent& stored = out.subnodes[id];
        // A value already in the file is not written again: its blocks stay empty and `reused`
        // names the ones that hold it.
        if (cell.committed.empty()) {
            stored = ndb::NodeContent::fromStream(cell.data);
            if (spend)
                Bytes().swap(cell.data);
        } else {
            stored.blocks.resize(cell.committed.size());
            stored.reused = cell.committed;
        }
    }
    std::uint32_t rowsHnid = 0;
    if (inHeap) {
        rowsHnid = m_matrixHid;
        std::span<std::byte> target = heap.mutableItem(rowsHnid);
        m_rows.copy(0, m_rows.size(), target.data());
    } else if (matrixSize > 0) {
        // Whole rows per block; every block but the last padded to full size.
        rowsHnid = m_rowMatrixId ? *m_rowMatrixId : newId();
        m_rowMatrixId = rowsHnid;
        ndb::NodeContent& matrix = out.subnodes[rowsHnid];
        if (m_rows.hasWritten())
            matrix.edit = m_rows.buildChanges();
        else
            matrix.blocks = spend ? std::move(m_rows).build() : m_rows.build();
    }

    ByteWriter w(kTableInfoSize + m_columns.size() * kColumnDescriptorSize);
    w.u8(kClientTable);
    w.u8(static_cast<std::uint8_t>(m_columns.size()));
    for (std::uint16_t end : m_groupEnds)
        w.u16(end);
    w.u32(m_indexHeader);
    w.u32(rowsHnid);
    w.u32(0);
    for (const ColumnDescriptor& c : m_columns) {
        w.u32(c.tag.value());
        w.u16(c.offset);
        w.u8(c.size);
        w.u8(c.bit);
    }
    // Must come before the heap is built, since it fills an item there.
    setItem(heap, m_info, w.data());
    if (heap.hasWritten())
        out.edit = heap.buildChanges();
    else
        out.blocks = spend ? std::move(heap).build() : heap.build();
    return out;
}

void TableContextBuilder::written(const ndb::WrittenBlocks& blocks, ndb::BlockReader read)
{
    if (!m_heap)
        return;
    // Passed on without a move, as m_rows may still need the reader below.
    m_heap->written(blocks.data, read);
    for (auto& [id, cell] : m_largeCells) {
        if (auto it = blocks.subnodes.find(id); it != blocks.subnodes.end()) {
            cell.committed.clear();
            for (const ndb::PlacedBlock& b : it->second)
                cell.committed.push_back(b.bid);
        }
    }
    // A table now in the heap may still have a subnode id from when it was larger, so m_matrixHid
    // decides.
    if (m_matrixHid == 0 && m_rowMatrixId)
        if (auto it = blocks.subnodes.find(*m_rowMatrixId); it != blocks.subnodes.end())
            m_rows.written(it->second, std::move(read));
}

}  // namespace pst::ltp
