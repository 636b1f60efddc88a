/*
 * Groups fixed-size rows into blocks, hands those blocks out for writing, and can then drop
 * written rows from memory and read them back. push() fills the last block; reads go through
 * loaded(), which fetches rows that are on disk, and changes go through markChanged(), which lists
 * the block for buildChanges(). written() closes the cycle by recording where blocks went and
 * taking them off that list. REQUIRES no row change between a build and its written(), which would
 * otherwise mark newer rows as stored.
 */
#include "platform/pst/ltp/row_matrix.h"

#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {

RowMatrix::RowMatrix(std::size_t rowSize)
    : m_rowSize(std::max<std::size_t>(rowSize, 1)), m_perBlock(std::max<std::size_t>(1, kHeapPageSize / m_rowSize))
{
}

void RowMatrix::push(std::uint32_t id)
{
    // The first id that does not rise ends the search by block: a map of the rows so far is built
    // and kept from then on. After ids 5 and 9, pushing 7 maps 5 to slot 0 and 9 to slot 1, then 7
    // to slot 2 below.
    if (m_size > 0 && id <= m_highestId && !m_byId) {
        m_byId.emplace();
        m_byId->reserve(m_size + 1);
        for (std::size_t slot = 0; slot < m_size; ++slot)
            (*m_byId)[loadU32(row(slot) + kRowIdOffset)] = slot;
    }
    if (m_byId)
        (*m_byId)[id] = m_size;
    if (m_size % m_perBlock == 0) {
        m_blocks.emplace_back();
        m_blocks.back().rows.reserve(m_perBlock * m_rowSize);
        m_blocks.back().firstId = id;
        m_changed.push_back(m_blocks.size() - 1);
    }
    Block& b = m_blocks.back();
    // The last block is still in memory, since written() skips it, so a row can be added without
    // loading.
    b.rows.resize(b.rows.size() + m_rowSize);
    storeU32(b.rows.data() + b.rows.size() - m_rowSize + kRowIdOffset, id);
    ++b.count;
    ++m_size;
    m_highestId = std::max(m_highestId, id);
    markChanged(m_blocks.size() - 1);
}

std::optional<std::size_t> RowMatrix::find(std::uint32_t id) const
{
    if (m_byId) {
        const auto it = m_byId->find(id);
        return it == m_byId->end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }
    if (m_size == 0 || id > m_highestId)
        return std::nullopt;
    // Without the map the highest id belongs to the last row, so cells set right after a push need
    // no search.
    if (id == m_highestId)
        return m_size - 1;
    // The row can lie only in the block before the first one that starts above id: with first ids
    // 10, 40 and 90, id 50 leads to block 1.
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), id,
                                        [](std::uint32_t key, const Block& b) { return key < b.firstId; });
    if (after == m_blocks.begin())
        return std::nullopt;
    const std::size_t block = static_cast<std::size_t>(after - m_blocks.begin()) - 1;
    const Block& b = loaded(block);
    std::size_t low = 0, high = b.count;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint32_t at = loadU32(b.rows.data() + mid * m_rowSize + kRowIdOffset);
        if (at == id)
            return block * m_perBlock + mid;
        if (at < id)
            low = mid + 1;
        else
            high = mid;
    }
    return std::nullopt;
}

const std::byte* RowMatrix::row(std::size_t slot) const
{
    return loaded(slot / m_perBlock).rows.data() + slot % m_perBlock * m_rowSize;
}

std::byte* RowMatrix::mutableRow(std::size_t slot)
{
    const std::size_t block = slot / m_perBlock;
    // Loads the block too: while it is on disk its rows are empty, and there is nothing to point
    // at.
    markChanged(block);
    return m_blocks[block].rows.data() + slot % m_perBlock * m_rowSize;
}

void RowMatrix::copy(std::size_t first, std::size_t count, std::byte* out) const
{
    for (std::size_t n = first; n < first + count;) {
        // With 10 rows per block, slots 8 to 22 are copied in runs of 2, 10 and 3.
        const std::size_t run = std::min(first + count - n, m_perBlock - n % m_perBlock);
        const std::byte* from = row(n);
        std::copy(from, from + run * m_rowSize, out);
        out += run * m_rowSize;
        n += run;
    }
}

const RowMatrix::Block& RowMatrix::loaded(std::size_t block) const
{
    Block& b = m_blocks[block];
    if (!b.onDisk)
        return b;
    const Bytes data = m_read(b.committed);
    const std::size_t size = std::size_t{b.count} * m_rowSize;
    if (data.size() < size || loadU32(data.data() + kRowIdOffset) != b.firstId)
        throw Error::corrupt("TC: row matrix block " + hex(b.committed.value) + " read back does not hold the " +
                             std::to_string(b.count) + " rows that were written");
    // Leaves out the padding. The committed id stays, so reading alone does not have the block
    // written again.
    b.rows.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    b.onDisk = false;
    return b;
}

// The rows are needed to write the block anew.
void RowMatrix::markChanged(std::size_t block)
{
    Block& b = m_blocks[block];
    // Must come before the id is cleared, as loaded() reads the block by it.
    loaded(block);
    b.committed = {};
    if (!b.changed) {
        b.changed = true;
        m_changed.push_back(block);
    }
}

// Every block but the last padded to a whole block, as Outlook writes them.
Bytes RowMatrix::blockData(std::size_t block) const
{
    Bytes out = loaded(block).rows;
    if (block + 1 < m_blocks.size())
        out.resize(kHeapPageSize);
    return out;
}

std::vector<Bytes> RowMatrix::build() const&
{
    return ndb::makeBlocks(m_blocks.size(), [this](std::size_t b) { return blockData(b); });
}

std::vector<Bytes> RowMatrix::build() &&
{
    return ndb::makeBlocks(m_blocks.size(), [this](std::size_t b) {
        Bytes block = blockData(b);
        Bytes().swap(m_blocks[b].rows);
        return block;
    });
}

ndb::DataEdit RowMatrix::buildChanges() const
{
    return ndb::makeEdit(m_blocks.size(), m_changed, [this](std::size_t b) { return blockData(b); });
}

void RowMatrix::written(const std::vector<ndb::PlacedBlock>& blocks, ndb::BlockReader read)
{
    if (read)
        m_read = std::move(read);
    for (const ndb::PlacedBlock& placed : blocks) {
        if (placed.index >= m_blocks.size())
            throw Error::invalid("TC: block " + hex(placed.bid.value) + " named for row matrix block " +
                                 std::to_string(placed.index) + " of " + std::to_string(m_blocks.size()));
        Block& b = m_blocks[placed.index];
        // Left marked as changed, so the last block goes into the next edit as well.
        if (placed.index + 1 == m_blocks.size() || placed.bid.isNull())
            continue;  // the last block grows
        b.changed = false;
        b.committed = placed.bid;
        if (m_read && !b.onDisk) {
            b.onDisk = true;
            // Swapping frees the memory, which clear() would keep.
            Bytes().swap(b.rows);
        }
    }
    std::erase_if(m_changed, [&](std::size_t b) { return !m_blocks[b].changed; });
    m_hasWritten = m_hasWritten || !blocks.empty();
}

}  // namespace pst::ltp
