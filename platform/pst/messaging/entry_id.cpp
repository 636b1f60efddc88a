/*
 * Packs zero flags, store UID and node id into 24 bytes: 4+16+4.
 */
#include "platform/pst/messaging/entry_id.h"

namespace pst::messaging {

Bytes entryIdOf(const ltp::Guid& storeUid, ndb::NodeId nid)
{
    ByteWriter out(24);
    out.u32(0);
    out.bytes(storeUid.bytes);
    out.u32(nid.value);
    return out.take();
}

}  // namespace pst::messaging
