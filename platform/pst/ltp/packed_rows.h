#pragma once
// Rows of a table whose columns are known only once every row is in (the
// recipient table takes a column for every property any recipient has):
// each row's cells are kept packed, tag, length and bytes, in blocks that
// leave memory as their rows go into the table. A row waiting costs about
// the bytes it will take in the table, not a value object per cell.

#include "platform/pst/bytes.h"
#include "platform/pst/ltp/property_value.h"

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace pst::ltp {

// One cell of a row: its tag and its value's stored bytes.
struct PackedCell {
    PropertyTag tag;
    ByteSpan data;
};

class PackedRows {
public:
    void add(std::span<const std::pair<PropertyTag, PropertyValue>> row);
    std::size_t size() const { return m_rows; }
    // The tag of every id a row carries, each id once (with the type it had
    // first), in the order first seen.
    const std::vector<PropertyTag>& tags() const { return m_tags; }
    // Hands the rows to `take` in the order they were added, each block
    // given back once its rows are taken; no rows are left afterwards.
    void drain(const std::function<void(std::span<const PackedCell>)>& take);

private:
    std::vector<Bytes> m_blocks;
    std::vector<PropertyTag> m_tags;
    std::vector<bool> m_seen = std::vector<bool>(0x10000, false);  // by property id
    std::size_t m_rows = 0;
};

}  // namespace pst::ltp
