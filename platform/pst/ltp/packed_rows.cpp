/*
 * Stores rows as a cell count followed by tag, length and bytes per cell, packed into large
 * blocks, and plays them back in order. add never splits a row between blocks, so drain can parse
 * each block independently and release it before the next.
 */
#include "platform/pst/ltp/packed_rows.h"

#include <algorithm>

namespace pst::ltp {

namespace {

// Big enough that the blocks cost little beside their rows, small enough
// that the last, partly filled one does not matter.
constexpr std::size_t kBlockSize = 64 * 1024;

void put32(Bytes& out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    storeU32(out.data() + out.size() - 4, v);
}

}  // namespace

void PackedRows::add(std::span<const std::pair<PropertyTag, PropertyValue>> row)
{
    // Four bytes for the count and eight per cell header: cells of 4 and 10 bytes need 4 + 12 + 18
    // = 34. A row larger than 64 KiB gets a block of its own size.
    std::size_t size = 4;
    for (const auto& [tag, value] : row)
        size += 8 + value.data().size();
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < size) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(size, kBlockSize));
    }
    Bytes& block = m_blocks.back();
    put32(block, static_cast<std::uint32_t>(row.size()));
    for (const auto& [tag, value] : row) {
        put32(block, tag.value());
        put32(block, static_cast<std::uint32_t>(value.data().size()));
        block.insert(block.end(), value.data().begin(), value.data().end());
        if (!m_seen[tag.id]) {
            m_seen[tag.id] = true;
            m_tags.push_back(tag);
        }
    }
    ++m_rows;
}

void PackedRows::drain(const std::function<void(std::span<const PackedCell>)>& take)
{
    std::vector<PackedCell> cells;
    for (Bytes& block : m_blocks) {
        const std::byte* at = block.data();
        const std::byte* end = at + block.size();
        while (at < end) {
            const std::uint32_t count = loadU32(at);
            at += 4;
            cells.clear();
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t tag = loadU32(at);
                const std::uint32_t length = loadU32(at + 4);
                at += 8;
                // The span points into the block, so it is valid only during the call to take.
                cells.push_back({PropertyTag::fromValue(tag), ByteSpan(at, length)});
                at += length;
            }
            take(cells);
        }
        // Swapping with an empty buffer frees the memory, which clear would keep.
        Bytes().swap(block);
    }
    m_blocks.clear();
    m_rows = 0;
}

}  // namespace pst::ltp
