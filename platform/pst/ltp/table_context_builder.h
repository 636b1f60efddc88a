#pragma once
// Builds the node data of a table context ([MS-PST] 2.3.4). Rows are added,
// changed and removed in memory at a cost that does not depend on the size of
// the table; build() lays out the heap (TCINFO, row index BTH, variable-size
// cells) and the row matrix, in one heap item when it fits or else in a
// subnode of whole blocks, with rows never spanning blocks.
//
// build() returns only the TC's own subnodes (the row matrix and cells larger
// than the largest heap item).
//
// The builder keeps its heap from one build to the next. When rows were only
// added since the last build, with ids above those before, the next build
// lays out only the new rows: their cells go on at the heap's end and the row
// index grows at its end. After written() has named the blocks of the last
// build, the next one is an edit of it (ndb::DataEdit) naming only the heap
// pages and row-matrix blocks that changed, and with a block reader the
// unchanged ones leave memory. Adding rows then costs the same in a table of
// ten rows or a million, in time and in memory. Removing a row, or adding
// one with a lower id, lays the table out anew.

#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/row_matrix.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/ndb/node_content.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pst::ltp {

class TableContextBuilder {
public:
    // Lays the columns out as Outlook does: the row id at offset 0 (bit 0) and
    // the row version at offset 4 (bit 1), added when missing; then the 4- and
    // 8-byte cells, the 2-byte and the 1-byte cells, each in the given order,
    // with existence bits in the given order.
    explicit TableContextBuilder(const std::vector<PropertyTag>& columns, SubnodeIdSource newSubnodeId = {});
    // Keeps an exact layout, such as one copied from a template table.
    // Throws pst::Error (Invalid) for overlapping cells or bits.
    static TableContextBuilder withLayout(std::vector<ColumnDescriptor> columns, SubnodeIdSource newSubnodeId = {});
    // Starts from the layout and rows of an existing table.
    static TableContextBuilder from(const TableContext& table, SubnodeIdSource newSubnodeId = {});

    // Sorted by tag, as TCINFO stores them.
    const std::vector<ColumnDescriptor>& columns() const { return m_columns; }
    std::size_t rowSize() const { return m_rowSize; }
    std::size_t rowCount() const { return m_rows.size() - m_removed.size(); }
    bool contains(std::uint32_t rowId) const { return findSlot(rowId).has_value(); }

    // Makes room for that many rows, so that adding them never moves the table.
    void reserve(std::size_t rows);
    // Adds an empty row carrying only its row id cell. Throws pst::Error
    // (Invalid) when the id is taken.
    void addRow(std::uint32_t rowId);
    bool removeRow(std::uint32_t rowId);
    // Throws pst::Error (Invalid) for an unknown row or column, or a value of another type.
    void setCell(std::uint32_t rowId, PropertyTag tag, const PropertyValue& value);
    // The same with the value's stored bytes, of the column's type. Throws
    // pst::Error (Invalid) too for an inline cell of another size.
    void setCell(std::uint32_t rowId, PropertyTag tag, ByteSpan data);
    void clearCell(std::uint32_t rowId, PropertyTag tag);
    std::optional<PropertyValue> cell(std::uint32_t rowId, PropertyTag tag) const;

    // Moves the cells of the rows added since into the heap, as build() does,
    // so that a large table being filled holds each value once, in its heap
    // page, instead of waiting in a list until the build.
    void layOut();
    ndb::NodeContent build() &;
    // The last build, of a builder done with: its heap pages and rows leave
    // it as their blocks are made, so that the table is never held twice.
    ndb::NodeContent build() &&;
    // The blocks the last build was written in (what putNode returned).
    // With `read`, heap pages those blocks hold leave memory and are read
    // back through it when a cell of theirs is needed.
    void written(const ndb::WrittenBlocks& blocks, ndb::BlockReader read = {});

private:
    TableContextBuilder(std::vector<ColumnDescriptor> columns, SubnodeIdSource newSubnodeId, bool);
    std::size_t columnIndex(PropertyTag tag) const;
    std::optional<std::size_t> findSlot(std::uint32_t rowId) const;
    std::size_t slotOf(std::uint32_t rowId) const;
    void setExists(std::byte* row, const ColumnDescriptor& c, bool exists);
    bool laidOut(std::size_t slot) const { return slot < m_laidOut; }
    std::uint32_t newId();
    // A variable-size value of a laid-out row: its heap item or large-cell subnode.
    ByteSpan storedValue(std::uint32_t hnid) const;
    std::uint32_t storeValue(ByteSpan data);
    void dropValue(std::uint32_t hnid);
    void startLayout();
    // The row index and cells of the rows not laid out yet; with
    // `beforeCells` between the two (the row matrix's place in the heap).
    void layOutNewRows(const std::function<void()>& beforeCells);
    ndb::NodeContent build(bool spend);
    void appendIndex(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& records);

    struct CellRef {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    std::vector<ColumnDescriptor> m_columns;
    std::array<std::uint16_t, 4> m_groupEnds{};
    std::size_t m_rowSize = 0;
    RowMatrix m_rows;                 // removed ones included
    std::set<std::size_t> m_removed;  // slots of removed rows, until the next layout
    // Variable-size cells of rows not yet laid out: their slot in the row
    // holds 1 + an index into m_cellRefs. Laid-out rows (slots below
    // m_laidOut) hold the cell's HNID.
    Bytes m_cellData;
    std::vector<CellRef> m_cellRefs;
    SubnodeIdSource m_newSubnodeId;
    std::optional<std::uint32_t> m_rowMatrixId;

    std::size_t m_laidOut = 0;
    bool m_relayout = true;             // a removal or an id out of order since the last build
    std::optional<HeapBuilder> m_heap;  // from the last build on
    std::uint32_t m_indexHeader = 0;
    std::uint32_t m_info = 0;
    struct LargeCell {
        Bytes data;
        std::vector<ndb::BlockId> committed;  // its blocks once written: the value never changes
    };
    std::map<std::uint32_t, LargeCell> m_largeCells;  // laid-out cells above the largest heap item, by subnode id
    // Row index: leaf HIDs with their first keys, records in the last leaf, index node HIDs.
    std::vector<std::uint32_t> m_indexLeaves;
    std::vector<std::uint32_t> m_leafKeys;
    std::size_t m_lastLeafRecords = 0;
    std::vector<std::uint32_t> m_indexNodes;
    std::uint32_t m_matrixHid = 0;  // the row matrix while it fits in the heap
};

}  // namespace pst::ltp
