#pragma once
// Table context (TC, [MS-PST] 2.3.4): rows of fixed-size cells described by
// TCINFO and its column descriptors, a row index BTH from row id to row
// number, and the row matrix in one heap item or in a subnode of whole
// blocks. Variable-size cells hold HNIDs of heap items or subnodes.
//
// The read view checks TCINFO, the columns and the row index when constructed;
// rows and cells are decoded on request. It borrows the NodeContent, which
// must outlive it.

#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/property_value.h"
#include "platform/pst/ndb/node_content.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pst::ltp {

// TCOLDESC (MS-PST 2.3.4.2).
struct ColumnDescriptor {
    PropertyTag tag;
    std::uint16_t offset = 0;  // ibData
    std::uint8_t size = 0;     // cbData
    std::uint8_t bit = 0;      // iBit in the cell existence block
    friend bool operator==(const ColumnDescriptor&, const ColumnDescriptor&) = default;
};

// The cell width of a column of that type: 1, 2, 4 or 8 bytes inline, else a 4-byte HNID.
std::uint8_t cellSize(PropertyType type);
bool isInlineInTable(PropertyType type);

class TableContext {
public:
    // Throws pst::Error (Corrupt) when the node holds no valid TC.
    explicit TableContext(const ndb::NodeContent& content);
    // The view borrows the content: a temporary would leave it dangling.
    explicit TableContext(ndb::NodeContent&&) = delete;

    const std::vector<ColumnDescriptor>& columns() const { return m_columns; }
    const ColumnDescriptor* column(PropertyTag tag) const;
    // TCINFO.rgib: ends of the 4/8-byte, 2-byte and 1-byte cells and of the bitmap.
    const std::array<std::uint16_t, 4>& groupEnds() const { return m_groupEnds; }
    std::size_t rowSize() const { return m_groupEnds[3]; }
    std::size_t rowCount() const { return m_rowCount; }
    std::uint32_t rowsHnid() const { return m_rowsHnid; }

    // Row number of a row id, from the row index.
    std::optional<std::size_t> rowIndex(std::uint32_t rowId) const;
    // (row id, row number) pairs of the row index in row id order.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rowIndexEntries() const { return m_index; }

    // A row's bytes; throws pst::Error (NotFound) past the last row.
    ByteSpan row(std::size_t index) const;
    std::uint32_t rowId(std::size_t index) const;
    bool cellExists(std::size_t index, const ColumnDescriptor& column) const;
    // The cell's value, nullopt when the row has no such cell. Throws
    // pst::Error (Corrupt) when its storage is damaged.
    std::optional<PropertyValue> cell(std::size_t index, PropertyTag tag) const;
    std::optional<PropertyValue> cell(std::size_t index, const ColumnDescriptor& column) const;

    const Heap& heap() const { return m_heap; }
    const ndb::NodeContent& content() const { return m_content; }

    // Rows one row-matrix block holds when the matrix lives in a subnode: as
    // many as the first of several blocks (a whole block of either format) holds.
    std::size_t rowsPerBlock() const;

private:
    const ndb::NodeContent& m_content;
    Heap m_heap;
    std::vector<ColumnDescriptor> m_columns;
    std::array<std::uint16_t, 4> m_groupEnds{};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_index;
    std::size_t m_rowCount = 0;
    std::uint32_t m_rowsHnid = 0;
    ByteSpan m_heapRows;                          // matrix in the heap
    const ndb::NodeContent* m_rowNode = nullptr;  // matrix in a subnode
};

}  // namespace pst::ltp
