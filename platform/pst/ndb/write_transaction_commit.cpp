// The writes of a commit (in the order WriteTransaction::commit gives them):
// the new B-tree pages, then the header that switches to them.

#include "platform/pst/ndb/write_transaction.h"

#include "platform/pst/ndb/btree.h"

namespace pst::ndb {

BlockRef WriteTransaction::writeTreePage(PageType tree, const BTreePage& page)
{
    std::uint64_t offset = m_map.allocate(kPageSize, true);
    BlockId bid{m_header.nextPageBid++};
    m_file.write(offset, page.encode(tree, bid.value, offset));
    return {bid, offset};
}

void WriteTransaction::writeTrees()
{
    auto sink = [this](PageType tree) {
        return [this, tree](const BTreePage& page) { return writeTreePage(tree, page); };
    };
    auto freePage = [this](const BlockRef& page) { m_map.free(page.offset, kPageSize); };
    if (m_blocks.changed())
        m_header.root.bbt = m_blocks.write(sink(PageType::Bbt), freePage);
    if (m_nodes.changed())
        m_header.root.nbt = m_nodes.write(sink(PageType::Nbt), freePage);
}

void WriteTransaction::switchHeader(bool allMapsWritten)
{
    // The PMaps this store writes have every bit set: once all of them were
    // (a new or repaired file), none is free; new sections add none.
    if (allMapsWritten)
        m_header.root.pmapFree = 0;
    m_header.root.fileEof = m_map.fileEof();
    m_header.root.amapLast = m_map.lastAMapOffset();
    m_header.root.amapFree = m_map.freeBytes();
    m_header.root.amapValid = kAMapValid;
    ++m_header.unique;
    m_file.write(0, m_header.encode());
}

}  // namespace pst::ndb
