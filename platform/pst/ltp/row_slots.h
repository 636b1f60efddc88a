#pragma once
// The rows of a table being built: fixed-size slots in chunks of their own.
// Adding a row never moves or copies the rows there are, and the slots take
// no more memory than they fill (to a chunk), where one growing array would
// take up to twice that, and three times while it moves.

#include "platform/pst/bytes.h"

#include <algorithm>
#include <vector>

namespace pst::ltp {

class RowSlots {
public:
    explicit RowSlots(std::size_t slotSize = 1)
        : m_slotSize(slotSize), m_perChunk(std::max<std::size_t>(1, kChunkBytes / std::max<std::size_t>(slotSize, 1)))
    {
    }

    std::size_t size() const { return m_size; }
    std::size_t slotSize() const { return m_slotSize; }
    // Bytes all the slots hold.
    std::size_t bytes() const { return m_size * m_slotSize; }

    // One more slot, zero-filled.
    void push()
    {
        if (m_size % m_perChunk == 0) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(m_perChunk * m_slotSize);
        }
        m_chunks.back().resize(m_chunks.back().size() + m_slotSize);
        ++m_size;
    }
    std::byte* at(std::size_t slot) { return m_chunks[slot / m_perChunk].data() + slot % m_perChunk * m_slotSize; }
    const std::byte* at(std::size_t slot) const
    {
        return m_chunks[slot / m_perChunk].data() + slot % m_perChunk * m_slotSize;
    }
    // Slots [first, first + count) back to back into `out`.
    void copy(std::size_t first, std::size_t count, std::byte* out) const
    {
        for (std::size_t n = first; n < first + count;) {
            const std::size_t run = std::min(first + count - n, m_perChunk - n % m_perChunk);
            std::copy(at(n), at(n) + run * m_slotSize, out);
            out += run * m_slotSize;
            n += run;
        }
    }

private:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    std::size_t m_slotSize;
    std::size_t m_perChunk;
    std::size_t m_size = 0;
    std::vector<Bytes> m_chunks;
};

}  // namespace pst::ltp
