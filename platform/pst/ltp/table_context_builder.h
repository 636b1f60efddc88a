#pragma once
// Builds the node data of a table context ([MS-PST] 2.3.4). Rows are added,
// changed and removed in memory at a cost that does not depend on the size of
// the table; build() lays out the heap (TCINFO, row index BTH, variable-size
// cells) and the row matrix, in one heap item when it fits or else in a
// subnode of whole blocks, with rows never spanning blocks.
//
// build() returns only the TC's own subnodes (the row matrix and cells larger
// than the largest heap item).

#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/ndb/node_content.h"

#include <optional>
#include <unordered_map>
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
    std::size_t rowCount() const { return m_position.size(); }
    bool contains(std::uint32_t rowId) const { return m_position.count(rowId) != 0; }

    // Makes room for that many rows, so that adding them never moves the table.
    void reserve(std::size_t rows);
    // Adds an empty row carrying only its row id cell. Throws pst::Error
    // (Invalid) when the id is taken.
    void addRow(std::uint32_t rowId);
    bool removeRow(std::uint32_t rowId);
    // Throws pst::Error (Invalid) for an unknown row or column, or a value of another type.
    void setCell(std::uint32_t rowId, PropertyTag tag, const PropertyValue& value);
    void clearCell(std::uint32_t rowId, PropertyTag tag);
    std::optional<PropertyValue> cell(std::uint32_t rowId, PropertyTag tag) const;

    ndb::NodeContent build();

private:
    TableContextBuilder(std::vector<ColumnDescriptor> columns, SubnodeIdSource newSubnodeId, bool);
    std::size_t columnIndex(PropertyTag tag) const;
    std::byte* rowData(std::uint32_t rowId);
    void setExists(std::byte* row, const ColumnDescriptor& c, bool exists);

    struct CellRef {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    std::vector<ColumnDescriptor> m_columns;
    std::array<std::uint16_t, 4> m_groupEnds{};
    std::size_t m_rowSize = 0;
    Bytes m_rows;                 // row slots, m_rowSize bytes each, removed ones included
    std::vector<bool> m_removed;  // by slot
    std::unordered_map<std::uint32_t, std::uint32_t> m_position;  // row id -> slot
    // Variable-size cells: their slot in the row holds 1 + an index into m_cellRefs.
    Bytes m_cellData;
    std::vector<CellRef> m_cellRefs;
    SubnodeIdSource m_newSubnodeId;
    std::optional<std::uint32_t> m_rowMatrixId;
};

}  // namespace pst::ltp
