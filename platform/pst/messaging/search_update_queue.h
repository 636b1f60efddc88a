#pragma once
// Search update descriptors ([MS-PST] 2.4.8.1). A writer queues a SUD into
// the search management queue (node 0x1E1) for each change whose parent
// folder the search domain object (node 0x261, an array of NIDs) lists, so
// that Outlook brings the search folders over that domain up to date. A new
// store's domain is empty, so only appending into an existing file can queue
// anything. Changes indexed for desktop search (rule 1) are not queued: this
// writer cannot know whether indexing is on.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/node_id.h"
#include "platform/pst/ndb/write_transaction.h"

#include <set>

namespace pst::messaging {

inline constexpr ndb::NodeId NID_SEARCH_MANAGEMENT_QUEUE{0x1E1};
inline constexpr ndb::NodeId NID_SEARCH_DOMAIN_OBJECT{0x261};

class SearchUpdateQueue {
public:
    // Reads the search domain of the store `tx` writes.
    void load(const ndb::WriteTransaction& tx);

    void messageAdded(ndb::NodeId folder, ndb::NodeId message);
    void folderAdded(ndb::NodeId parent, ndb::NodeId folder);

    // Appends the descriptors queued since the last write to the queue node.
    void write(ndb::WriteTransaction& tx);

private:
    void queue(std::uint16_t type, ndb::NodeId parent, ndb::NodeId child);

    std::set<std::uint32_t> m_domain;
    Bytes m_pending;
};

}  // namespace pst::messaging
