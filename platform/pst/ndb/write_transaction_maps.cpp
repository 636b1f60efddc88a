// The allocation maps of a transaction: rebuilt from the B-trees when the
// file says they are invalid, written back at commit.

#include "platform/pst/ndb/write_transaction.h"

namespace pst::ndb {

// Every B-tree page and every block the BBT lists is taken; all else is free.
void WriteTransaction::rebuildMaps()
{
    std::vector<BlockRef> pages = m_blocks.pages();
    for (const BlockRef& page : m_nodes.pages())
        pages.push_back(page);
    for (const BlockRef& page : pages)
        if (!m_map.markUsed(page.offset, kPageSize))
            throw Error::corrupt("B-tree page at " + hex(page.offset) +
                                 " overlaps other data or lies outside the maps");
    m_blocks.forEach([&](const BbtEntry& e) {
        if (!m_map.markUsed(e.ref.offset, blockSize(e.cb, G.blockTrailerSize)))
            throw Error::corrupt("block " + hex(e.ref.bid.value) + " at " + hex(e.ref.offset) +
                                 " overlaps other data or lies outside the maps");
    });
    m_repaired = true;
}

void WriteTransaction::writeMaps()
{
    for (const auto& [offset, page] : m_map.takeDirtyPages(m_repaired))
        m_file.write(offset, page);
}

// The file must reach ibFileEof even when the end of the last section is free;
// writing zeros there touches no live data.
void WriteTransaction::extendToEof()
{
    std::uint64_t eof = m_map.fileEof();
    if (m_file.size() < eof)
        m_file.write(eof - kBlockAlign, Bytes(kBlockAlign));
}

}  // namespace pst::ndb
