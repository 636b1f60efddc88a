/*
 * Reads a table from a node: the constructor checks the header, the columns and the row index and
 * finds the row matrix, and the accessors then decode rows and cells from the borrowed bytes. The
 * number of rows comes from the row index, and the matrix must hold at least as many. cell() asks
 * cellExists() first, and both go through row(), which does the range check. Row ids and row
 * numbers differ: rowIndex() turns the first into the second, which the row and cell accessors
 * take.
 */
#include "platform/pst/ltp/table_context.h"

#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/store_error.h"

#include <algorithm>

namespace pst::ltp {

std::uint8_t cellSize(PropertyType type)
{
    auto size = fixedSize(type);
    if (size && *size >= 1 && *size <= 8)
        return static_cast<std::uint8_t>(*size);
    // Anything else, a 16-byte GUID as much as a string, is stored elsewhere and leaves an HNID
    // here.
    return 4;
}

// cellSize() alone cannot tell the two apart: a 4-byte integer and the HNID of a string both take
// 4 bytes.
bool isInlineInTable(PropertyType type)
{
    auto size = fixedSize(type);
    return size && *size >= 1 && *size <= 8;
}

TableContext::TableContext(const ndb::NodeContent& content) : m_content(content), m_heap(content)
{
    if (m_heap.clientSignature() != kClientTable)
        throw Error::corrupt("TC: HN bClientSig " + hex(m_heap.clientSignature()) + ", expected " + hex(kClientTable));
    ByteSpan info = m_heap.item(m_heap.userRoot());
    if (info.size() < kTableInfoSize)
        throw Error::corrupt("TCINFO: " + hex(info.size()) + " bytes, needs " + hex(kTableInfoSize));
    ByteReader r(info, "TCINFO");
    std::uint8_t type = r.u8();
    if (type != kClientTable)
        throw Error::corrupt("TCINFO: bType " + hex(type) + ", expected " + hex(kClientTable));
    std::size_t columnCount = r.u8();
    for (std::uint16_t& end : m_groupEnds)
        end = r.u16();
    std::uint32_t rowIndexHid = r.u32();
    m_rowsHnid = r.u32();
    r.u32();  // hidIndex, deprecated
    // Checked before the descriptors are read; the first size check covered just the fixed part.
    if (info.size() < kTableInfoSize + columnCount * kColumnDescriptorSize)
        throw Error::corrupt("TCINFO: " + std::to_string(columnCount) + " columns do not fit in " + hex(info.size()) +
                             " bytes");
    // If the ends could fall, the subtraction for the bitmap below would wrap around and the iBit
    // check would mean nothing.
    for (std::size_t i = 1; i < kTciCount; ++i)
        if (m_groupEnds[i] < m_groupEnds[i - 1])
            throw Error::corrupt("TCINFO: rgib[" + std::to_string(i) + "] " + hex(m_groupEnds[i]) + " before rgib[" +
                                 std::to_string(i - 1) + "]");
    // With the 1-byte cells ending at 22 and the row at 24, the bitmap has 16 bits.
    std::size_t bitmapBits = (std::size_t{m_groupEnds[kTciBitmapEnd]} - m_groupEnds[kTciOneByteEnd]) * 8;
    for (std::size_t i = 0; i < columnCount; ++i) {
        ColumnDescriptor c;
        c.tag = PropertyTag::fromValue(r.u32());
        c.offset = r.u16();
        c.size = r.u8();
        c.bit = r.u8();
        const std::string where = "TCOLDESC " + hex(c.tag.value());
        if (c.size != 1 && c.size != 2 && c.size != 4 && c.size != 8)
            throw Error::corrupt(where + ": cbData " + hex(c.size));
        if (c.offset + c.size > m_groupEnds[kTciOneByteEnd])
            throw Error::corrupt(where + ": cell at " + hex(c.offset) + " runs past the data of the row");
        if (c.bit >= bitmapBits)
            throw Error::corrupt(where + ": iBit " + hex(c.bit) + " outside the cell existence block");
        // cell() relies on this when it loads 4 bytes for an HNID.
        if (cellSize(c.tag.type) != c.size)
            throw Error::corrupt(where + ": cbData " + hex(c.size) + " does not fit its type");
        m_columns.push_back(c);
    }

    BTreeOnHeap index(m_heap, rowIndexHid);
    if (index.keySize() != kRowIdSize || (index.dataSize() != kRowIndexSize && index.dataSize() != kAnsiRowIndexSize))
        throw Error::corrupt("TC row index: BTH of " + hex(index.keySize()) + "-byte keys and " +
                             hex(index.dataSize()) + "-byte data");
    m_index.reserve(index.size());
    for (const BTreeOnHeap::Record& rec : index.records()) {
        std::uint32_t rowNumber = index.dataSize() == 2 ? loadU16(rec.data.data()) : loadU32(rec.data.data());
        // rowIndex() searches this by halves, so the records must come in row id order.
        m_index.emplace_back(loadU32(rec.key.data()), rowNumber);
    }
    m_rowCount = m_index.size();

    std::size_t available = 0;
    if (m_rowsHnid != 0) {
        if (rowSize() == 0)
            throw Error::corrupt("TCINFO: rows of 0 bytes");
        if (isHeapId(m_rowsHnid)) {
            m_heapRows = m_heap.item(m_rowsHnid);
            available = m_heapRows.size() / rowSize();
        } else {
            auto it = content.subnodes.find(m_rowsHnid);
            if (it == content.subnodes.end())
                throw Error::corrupt("TC: row matrix subnode " + hex(m_rowsHnid) + " missing");
            // Set before rowsPerBlock() is called, which takes the block size from it.
            m_rowNode = &it->second;
            if (rowsPerBlock() == 0)
                throw Error::corrupt("TC: rows of " + hex(rowSize()) + " bytes do not fit in a block");
            // A block counts for no more rows than row() will look for in it.
            for (const Bytes& b : m_rowNode->blocks)
                available += std::min(b.size() / rowSize(), rowsPerBlock());
        }
    }
    // A table without a matrix has 0 rows available, and passes if its row index is empty.
    if (available < m_rowCount)
        throw Error::corrupt("TC: row index lists " + std::to_string(m_rowCount) + " rows, the row matrix holds " +
                             std::to_string(available));
    // Row numbers are checked for range here but not for repeats; TableContextBuilder::from()
    // checks those.
    for (const auto& [id, number] : m_index)
        if (number >= m_rowCount)
            throw Error::corrupt("TC row index: row id " + hex(id) + " points at row " + std::to_string(number) +
                                 " of " + std::to_string(m_rowCount));
}

std::size_t TableContext::rowsPerBlock() const
{
    if (rowSize() == 0)
        return 0;
    std::size_t block = kHeapPageSize;
    // A single block is also the last and may be short, so its size does not count as that of a
    // whole block unless it is larger than kHeapPageSize.
    if (m_rowNode && !m_rowNode->blocks.empty())
        block = m_rowNode->blocks.size() > 1 ? m_rowNode->blocks[0].size()
                                             : std::max(block, m_rowNode->blocks[0].size());
    return block / rowSize();
}

const ColumnDescriptor* TableContext::column(PropertyTag tag) const
{
    for (const ColumnDescriptor& c : m_columns)
        if (c.tag == tag)
            return &c;
    return nullptr;
}

std::optional<std::size_t> TableContext::rowIndex(std::uint32_t rowId) const
{
    auto it = std::lower_bound(m_index.begin(), m_index.end(), rowId,
                               [](const auto& e, std::uint32_t k) { return e.first < k; });
    if (it == m_index.end() || it->first != rowId)
        return std::nullopt;
    return it->second;
}

ByteSpan TableContext::row(std::size_t index) const
{
    if (index >= m_rowCount)
        throw Error::notFound("TC: row " + std::to_string(index) + " of " + std::to_string(m_rowCount));
    if (!m_rowNode)
        return m_heapRows.subspan(index * rowSize(), rowSize());
    // Rows never span blocks: each block holds rowsPerBlock() of them.
    std::size_t block = index / rowsPerBlock();
    // With 40 rows per block, row 95 is row 15 of block 2.
    std::size_t offset = (index % rowsPerBlock()) * rowSize();
    // The constructor compared just the total, so a short block before the last can still lack
    // this row.
    if (block >= m_rowNode->blocks.size() || offset + rowSize() > m_rowNode->blocks[block].size())
        throw Error::corrupt("TC: row " + std::to_string(index) + " outside the row matrix blocks");
    return ByteSpan(m_rowNode->blocks[block]).subspan(offset, rowSize());
}

std::uint32_t TableContext::rowId(std::size_t index) const
{
    // Read from the row itself, not from the row index.
    ByteSpan r = row(index);
    if (r.size() < kRowIdOffset + kRowIdSize)
        throw Error::corrupt("TC: rows of " + hex(r.size()) + " bytes hold no row id");
    return loadU32(r.data() + kRowIdOffset);
}

bool TableContext::cellExists(std::size_t index, const ColumnDescriptor& column) const
{
    ByteSpan r = row(index);
    std::byte b = r[m_groupEnds[kTciOneByteEnd] + column.bit / 8];
    // Bits count from the high end: bit 10 is 0x20 in the second byte.
    return (std::to_integer<unsigned>(b) & (0x80u >> (column.bit % 8))) != 0;
}

std::optional<PropertyValue> TableContext::cell(std::size_t index, PropertyTag tag) const
{
    const ColumnDescriptor* c = column(tag);
    // An unknown column gives the same answer as a missing cell.
    if (!c)
        return std::nullopt;
    return cell(index, *c);
}

std::optional<PropertyValue> TableContext::cell(std::size_t index, const ColumnDescriptor& column) const
{
    if (!cellExists(index, column))
        return std::nullopt;
    ByteSpan cellBytes = row(index).subspan(column.offset, column.size);
    Bytes data;
    if (isInlineInTable(column.tag.type))
        data.assign(cellBytes.begin(), cellBytes.end());
    else
        data = resolveHnid(m_heap, m_content, loadU32(cellBytes.data()));
    // PropertyValue reports bad bytes as Invalid, a caller's mistake; here they came from the
    // store, so the error becomes Corrupt and names the row and column.
    try {
        return PropertyValue(column.tag.type, std::move(data));
    } catch (const Error& err) {
        throw Error::corrupt("TC: row " + std::to_string(index) + " cell " + hex(column.tag.value()) + ": " +
                             err.what());
    }
}

}  // namespace pst::ltp
