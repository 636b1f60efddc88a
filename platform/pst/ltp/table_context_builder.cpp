#include "platform/pst/ltp/table_context_builder.h"

#include "platform/pst/error.h"
#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/format.h"
#include "platform/pst/ltp/heap_builder.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {
namespace {

void storeU32(std::byte* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

}  // namespace

TableContextBuilder::TableContextBuilder(const std::vector<PropertyTag>& columns, SubnodeIdSource newSubnodeId)
    : m_newSubnodeId(std::move(newSubnodeId))
{
    std::vector<PropertyTag> order{PidTagLtpRowId, PidTagLtpRowVer};
    for (PropertyTag t : columns) {
        if (std::find_if(order.begin(), order.end(), [&](PropertyTag o) { return o.id == t.id; }) != order.end()) {
            if (t != PidTagLtpRowId && t != PidTagLtpRowVer)
                throw Error::invalid("TC: column " + hex(t.value()) + " given twice");
            continue;
        }
        order.push_back(t);
    }
    std::vector<ColumnDescriptor> layout;
    std::uint16_t offset = 0;
    for (std::uint8_t width : {std::uint8_t{8}, std::uint8_t{2}, std::uint8_t{1}}) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::uint8_t size = cellSize(order[i].type);
            bool inGroup = width == 8 ? size >= 4 : size == width;
            if (!inGroup)
                continue;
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

TableContextBuilder::TableContextBuilder(std::vector<ColumnDescriptor> columns, SubnodeIdSource newSubnodeId, bool)
    : m_columns(std::move(columns)), m_newSubnodeId(std::move(newSubnodeId))
{
    if (m_columns.size() > 0xFF)
        throw Error::invalid("TC: " + std::to_string(m_columns.size()) + " columns, at most 255");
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
    ends[1] = std::max(ends[1], ends[0]);
    ends[2] = std::max(ends[2], ends[1]);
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
    const ColumnDescriptor* id = nullptr;
    for (const ColumnDescriptor& c : m_columns)
        if (c.tag == PidTagLtpRowId)
            id = &c;
    if (!id || id->offset != kRowIdOffset)
        throw Error::invalid("TC: the row id column must lie at offset 0");
}

TableContextBuilder TableContextBuilder::from(const TableContext& table, SubnodeIdSource newSubnodeId)
{
    TableContextBuilder b = withLayout(table.columns(), std::move(newSubnodeId));
    if (table.rowsHnid() != 0 && !isHeapId(table.rowsHnid()))
        b.m_rowMatrixId = table.rowsHnid();
    std::vector<std::uint32_t> idOf(table.rowCount());
    std::vector<bool> listed(table.rowCount(), false);
    for (const auto& [id, number] : table.rowIndexEntries()) {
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

std::byte* TableContextBuilder::rowData(std::uint32_t rowId)
{
    auto it = m_position.find(rowId);
    if (it == m_position.end())
        throw Error::invalid("TC: no row " + hex(rowId));
    return m_rows.data() + std::size_t{it->second} * m_rowSize;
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
    m_rows.reserve(rows * m_rowSize);
    m_removed.reserve(rows);
    m_position.reserve(rows);
    m_cellRefs.reserve(rows * variable);
}

void TableContextBuilder::addRow(std::uint32_t rowId)
{
    if (m_position.size() >= 0xFFFFFFFEu)
        throw Error::invalid("TC: too many rows");
    if (!m_position.emplace(rowId, static_cast<std::uint32_t>(m_removed.size())).second)
        throw Error::invalid("TC: row id " + hex(rowId) + " is taken");
    m_rows.resize(m_rows.size() + m_rowSize);
    m_removed.push_back(false);
    setCell(rowId, PidTagLtpRowId, PropertyValue::integer32(static_cast<std::int32_t>(rowId)));
}

bool TableContextBuilder::removeRow(std::uint32_t rowId)
{
    auto it = m_position.find(rowId);
    if (it == m_position.end())
        return false;
    m_removed[it->second] = true;
    m_position.erase(it);
    return true;
}

void TableContextBuilder::setCell(std::uint32_t rowId, PropertyTag tag, const PropertyValue& value)
{
    const ColumnDescriptor& c = m_columns[columnIndex(tag)];
    if (value.type() != tag.type)
        throw Error::invalid("TC: column " + hex(tag.value()) + " given a value of type " +
                             hex(static_cast<std::uint16_t>(value.type())));
    std::byte* row = rowData(rowId);
    if (isInlineInTable(tag.type)) {
        std::memcpy(row + c.offset, value.data().data(), c.size);
    } else {
        m_cellRefs.push_back({m_cellData.size(), value.data().size()});
        m_cellData.insert(m_cellData.end(), value.data().begin(), value.data().end());
        storeU32(row + c.offset, static_cast<std::uint32_t>(m_cellRefs.size()));
    }
    setExists(row, c, true);
}

void TableContextBuilder::clearCell(std::uint32_t rowId, PropertyTag tag)
{
    const ColumnDescriptor& c = m_columns[columnIndex(tag)];
    std::byte* row = rowData(rowId);
    std::memset(row + c.offset, 0, c.size);
    setExists(row, c, false);
}

std::optional<PropertyValue> TableContextBuilder::cell(std::uint32_t rowId, PropertyTag tag) const
{
    const ColumnDescriptor& c = m_columns[columnIndex(tag)];
    const std::byte* row = const_cast<TableContextBuilder*>(this)->rowData(rowId);
    std::byte b = row[m_groupEnds[kTciOneByteEnd] + c.bit / 8];
    if ((std::to_integer<unsigned>(b) & (0x80u >> (c.bit % 8))) == 0)
        return std::nullopt;
    if (isInlineInTable(tag.type))
        return PropertyValue(tag.type, Bytes(row + c.offset, row + c.offset + c.size));
    const CellRef& ref = m_cellRefs[loadU32(row + c.offset) - 1];
    auto begin = m_cellData.begin() + static_cast<std::ptrdiff_t>(ref.offset);
    return PropertyValue(tag.type, Bytes(begin, begin + static_cast<std::ptrdiff_t>(ref.size)));
}

ndb::NodeContent TableContextBuilder::build()
{
    ndb::NodeContent out;
    HeapBuilder heap(kClientTable);
    std::uint32_t indexHeader = heap.reserve(kBTreeHeaderSize);
    std::uint32_t info = heap.reserve(kTableInfoSize + m_columns.size() * kColumnDescriptorSize);

    std::vector<std::uint32_t> slots;
    slots.reserve(m_position.size());
    for (std::uint32_t s = 0; s < m_removed.size(); ++s)
        if (!m_removed[s])
            slots.push_back(s);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
    index.reserve(slots.size());
    for (std::uint32_t n = 0; n < slots.size(); ++n)
        index.emplace_back(loadU32(m_rows.data() + std::size_t{slots[n]} * m_rowSize + kRowIdOffset), n);
    std::sort(index.begin(), index.end());
    ByteWriter records(index.size() * (kRowIdSize + kRowIndexSize));
    for (const auto& [id, n] : index) {
        records.u32(id);
        records.u32(n);
    }
    buildBTreeAt(heap, indexHeader, kRowIdSize, kRowIndexSize, records.data());

    std::size_t matrixSize = slots.size() * m_rowSize;
    std::uint32_t rowsHnid = 0;
    bool inHeap = matrixSize > 0 && matrixSize <= kMaxHeapItem;
    if (inHeap)
        rowsHnid = heap.reserve(matrixSize);
    auto newId = [&]() {
        if (!m_newSubnodeId)
            throw Error::invalid("TC: the table needs a subnode, and no subnode ids were given");
        return m_newSubnodeId();
    };

    Bytes matrix(matrixSize);
    for (std::size_t n = 0; n < slots.size(); ++n) {
        std::byte* row = matrix.data() + n * m_rowSize;
        std::memcpy(row, m_rows.data() + std::size_t{slots[n]} * m_rowSize, m_rowSize);
        for (const ColumnDescriptor& c : m_columns) {
            if (isInlineInTable(c.tag.type))
                continue;
            std::uint32_t ref = loadU32(row + c.offset);
            if (ref == 0)
                continue;
            const CellRef& cell = m_cellRefs[ref - 1];
            ByteSpan data = ByteSpan(m_cellData).subspan(cell.offset, cell.size);
            std::uint32_t hnid = 0;
            if (data.size() > kMaxHeapItem) {
                hnid = newId();
                out.subnodes[hnid] = ndb::NodeContent::fromStream(data);
            } else if (!data.empty()) {
                hnid = heap.allocate(data);
            }
            storeU32(row + c.offset, hnid);
        }
    }
    if (inHeap) {
        std::span<std::byte> target = heap.mutableItem(rowsHnid);
        std::copy(matrix.begin(), matrix.end(), target.begin());
    } else if (matrixSize > 0) {
        // Whole rows per block; every block but the last padded to full size.
        rowsHnid = m_rowMatrixId ? *m_rowMatrixId : newId();
        m_rowMatrixId = rowsHnid;
        ndb::NodeContent rows;
        std::size_t perBlock = kHeapPageSize / m_rowSize;
        for (std::size_t first = 0; first < slots.size(); first += perBlock) {
            std::size_t count = std::min(perBlock, slots.size() - first);
            auto begin = matrix.begin() + static_cast<std::ptrdiff_t>(first * m_rowSize);
            Bytes block(begin, begin + static_cast<std::ptrdiff_t>(count * m_rowSize));
            if (first + count < slots.size())
                block.resize(kHeapPageSize);
            rows.blocks.push_back(std::move(block));
        }
        out.subnodes[rowsHnid] = std::move(rows);
    }

    ByteWriter w;
    w.u8(kClientTable);
    w.u8(static_cast<std::uint8_t>(m_columns.size()));
    for (std::uint16_t end : m_groupEnds)
        w.u16(end);
    w.u32(indexHeader);
    w.u32(rowsHnid);
    w.u32(0);
    for (const ColumnDescriptor& c : m_columns) {
        w.u32(c.tag.value());
        w.u16(c.offset);
        w.u8(c.size);
        w.u8(c.bit);
    }
    std::span<std::byte> target = heap.mutableItem(info);
    std::copy(w.data().begin(), w.data().end(), target.begin());
    heap.setUserRoot(info);
    out.blocks = heap.build();
    return out;
}

}  // namespace pst::ltp
