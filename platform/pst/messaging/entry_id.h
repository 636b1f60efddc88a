#pragma once
// Entry ids of the objects of a PST ([MS-PST] 2.4.3.2): four zero flag bytes,
// the store's provider UID (its PidTagRecordKey) and the object's node id.

#include "platform/pst/bytes.h"
#include "platform/pst/ltp/guid.h"
#include "platform/pst/ndb/node_id.h"

namespace pst::messaging {

Bytes entryIdOf(const ltp::Guid& storeUid, ndb::NodeId nid);

}  // namespace pst::messaging
