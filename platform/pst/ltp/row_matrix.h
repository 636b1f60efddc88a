#pragma once
// The rows of a table being built, grouped as the
// blocks of a row matrix subnode hold them ([MS-PST] 2.3.4.4): whole rows
// per block, every block but the last full. A block written to the file can
// leave memory and be read back when one of its rows is needed, so that the
// rows of a large table being filled take a block, not the table.
//
// While ids rise with the rows, as they do in a table being filled, a row is
// found by id through the first id of each block: no map per row. Rows in
// another order (a table read from a file) are found through a map.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/node_content.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pst::ltp {

class RowMatrix {
public:
    explicit RowMatrix(std::size_t rowSize = 1);

    std::size_t size() const { return m_size; }
    std::size_t rowSize() const { return m_rowSize; }
    std::size_t rowsPerBlock() const { return m_perBlock; }
    std::size_t blockCount() const { return m_blocks.size(); }

    // One more zero-filled row, its id cell set. REQUIRES an id no other
    // row holds (but a removed one the caller no longer looks up).
    void push(std::uint32_t id);
    // The highest id there is.
    std::uint32_t highestId() const { return m_highestId; }
    // The slot of the row with that id.
    std::optional<std::size_t> find(std::uint32_t id) const;
    const std::byte* row(std::size_t slot) const;
    // The row to change: its block is written anew at the next build.
    std::byte* mutableRow(std::size_t slot);
    // Slots [first, first + count) back to back into `out`.
    void copy(std::size_t first, std::size_t count, std::byte* out) const;

    // The blocks of the matrix subnode: every one, or those changed since
    // written() last named blocks, as an edit of the version there
    // (REQUIRES hasWritten()).
    std::vector<Bytes> build() const&;
    // The same from a matrix done with, each block's rows let go as its block is made.
    std::vector<Bytes> build() &&;
    ndb::DataEdit buildChanges() const;
    bool hasWritten() const { return m_hasWritten; }
    // The blocks the last build was written in. Only full blocks are kept:
    // the last one grows. With `read`, their rows leave memory and are read
    // back through it when needed.
    void written(const std::vector<ndb::PlacedBlock>& blocks, ndb::BlockReader read = {});

private:
    struct Block {
        Bytes rows;  // its rows back to back; empty while on disk
        std::uint32_t firstId = 0;
        std::uint32_t count = 0;
        ndb::BlockId committed;  // the block holding these rows as they stand; null once changed
        bool onDisk = false;
        bool changed = true;  // listed in m_changed
    };
    const Block& loaded(std::size_t block) const;
    void markChanged(std::size_t block);
    Bytes blockData(std::size_t block) const;

    std::size_t m_rowSize;
    std::size_t m_perBlock;
    std::size_t m_size = 0;
    std::uint32_t m_highestId = 0;
    std::optional<std::unordered_map<std::uint32_t, std::size_t>> m_byId;  // once ids stop rising
    mutable std::vector<Block> m_blocks;  // mutable: reading a row may read its block back
    std::vector<std::size_t> m_changed;
    ndb::BlockReader m_read;
    bool m_hasWritten = false;
};

}  // namespace pst::ltp
