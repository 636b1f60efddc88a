/*
 * Gathers a record for each message or folder added under a parent in the search domain, then
 * appends them to the stored management queue. The domain must be loaded before additions are
 * reported, as each is checked against it at once; write() comes last.
 */
#include "platform/pst/messaging/search_update_queue.h"

namespace pst::messaging {

namespace {

constexpr std::uint16_t SUDT_MSG_ADD = 0x0001;
constexpr std::uint16_t SUDT_FLD_ADD = 0x0005;
constexpr std::size_t kSudSize = 20;  // wFlags, wSUDType, 16 bytes of SUDData

Bytes streamOf(const ndb::NodeContent& content)
{
    Bytes out;
    for (const Bytes& block : content.blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

}  // namespace

void SearchUpdateQueue::load(const ndb::WriteTransaction& tx)
{
    m_domain.clear();
    if (!tx.findNode(NID_SEARCH_DOMAIN_OBJECT))
        return;
    const Bytes domain = streamOf(tx.readNode(NID_SEARCH_DOMAIN_OBJECT));
    // Node ids lie packed as 4-byte values; an incomplete tail is ignored, so 10 bytes give two
    // ids.
    for (std::size_t at = 0; at + 4 <= domain.size(); at += 4)
        m_domain.insert(loadU32(domain.data() + at));
}

void SearchUpdateQueue::messageAdded(ndb::NodeId folder, ndb::NodeId message)
{
    queue(SUDT_MSG_ADD, folder, message);
}

void SearchUpdateQueue::folderAdded(ndb::NodeId parent, ndb::NodeId folder)
{
    queue(SUDT_FLD_ADD, parent, folder);
}

void SearchUpdateQueue::queue(std::uint16_t type, ndb::NodeId parent, ndb::NodeId child)
{
    // With no domain node loaded the set is empty and every addition is dropped here.
    if (!m_domain.count(parent.value))
        return;
    ByteWriter sud(kSudSize);
    sud.u16(0);  // wFlags: none apply to additions
    sud.u16(type);
    sud.u32(parent.value);
    sud.u32(child.value);
    // Two zero words fill SUDData to 16 bytes after the two ids.
    sud.u32(0);
    sud.u32(0);
    m_pending.insert(m_pending.end(), sud.data().begin(), sud.data().end());
}

void SearchUpdateQueue::write(ndb::WriteTransaction& tx)
{
    if (m_pending.empty())
        return;
    // The node is replaced whole, so the records already stored are read first and stay ahead of
    // the new ones.
    Bytes queue;
    if (tx.findNode(NID_SEARCH_MANAGEMENT_QUEUE))
        queue = streamOf(tx.readNode(NID_SEARCH_MANAGEMENT_QUEUE));
    queue.insert(queue.end(), m_pending.begin(), m_pending.end());
    tx.putNode(NID_SEARCH_MANAGEMENT_QUEUE, ndb::NodeId{}, ndb::NodeContent::fromStream(queue));
    m_pending.clear();
}

}  // namespace pst::messaging
