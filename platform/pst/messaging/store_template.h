#pragma once
// A new, empty store as Outlook creates one: the message store, the
// name-to-id map, the root folder with "Top of Outlook data file" (holding
// "Deleted Items"), "Search Root", "IPM_COMMON_VIEWS" and the spam search
// folder, the search queues and activity list, the table templates, the
// receive-folder and outgoing-queue tables and the nodes Outlook keeps
// without documenting them: 47 nodes in all, with the same ids, types,
// parents, properties and table columns as Outlook's own empty store.

#include "platform/pst/ltp/guid.h"
#include "platform/pst/ltp/property_type_sizes.h"
#include "platform/pst/ndb/node_id.h"
#include "platform/pst/ndb/write_transaction.h"

#include <string>
#include <vector>

namespace pst::messaging {

// What differs between two new stores.
struct StoreIdentity {
    std::u16string displayName;
    ltp::Guid recordKey;    // the provider UID inside every entry id of the store
    ltp::Guid replicaGuid;  // the store's replica in PidTagReplVersionhistory

    // Fresh random GUIDs.
    static StoreIdentity fresh(std::u16string displayName);
};

// Well-known node ids of a store ([MS-PST] 2.4.1) and of the folders Outlook
// puts into a new one.
inline constexpr ndb::NodeId NID_MESSAGE_STORE{0x21};
inline constexpr ndb::NodeId NID_NAME_TO_ID_MAP{0x61};
inline constexpr ndb::NodeId NID_ROOT_FOLDER{0x122};
inline constexpr ndb::NodeId NID_SEARCH_ACTIVITY_LIST{0x201};
inline constexpr ndb::NodeId NID_HIERARCHY_TABLE_TEMPLATE{0x60D};
inline constexpr ndb::NodeId NID_CONTENTS_TABLE_TEMPLATE{0x60E};
inline constexpr ndb::NodeId NID_ASSOC_CONTENTS_TABLE_TEMPLATE{0x60F};
inline constexpr ndb::NodeId NID_SEARCH_CONTENTS_TABLE_TEMPLATE{0x610};
inline constexpr ndb::NodeId NID_ATTACHMENT_TABLE{0x671};
inline constexpr ndb::NodeId NID_RECIPIENT_TABLE{0x692};
inline constexpr ndb::NodeId kSpamSearchFolder{0x2223};
inline constexpr ndb::NodeId kTopOfPersonalFolders{0x8022};
inline constexpr ndb::NodeId kSearchRoot{0x8042};
inline constexpr ndb::NodeId kDeletedItems{0x8062};
inline constexpr ndb::NodeId kCommonViews{0x8082};

// The nodes of the new store, written into `tx` (which must hold no nodes)
// and not yet committed.
void writeNewStore(ndb::WriteTransaction& tx, const StoreIdentity& identity);

// The column tags of Outlook's hierarchy, contents and associated-contents
// table templates: the tables of every folder added later.
const std::vector<ltp::PropertyTag>& hierarchyTableColumns();
const std::vector<ltp::PropertyTag>& contentsTableColumns();
const std::vector<ltp::PropertyTag>& assocContentsTableColumns();
// The columns of the recipient and attachment table templates, which every
// message's own tables start from.
const std::vector<ltp::PropertyTag>& recipientTableColumns();
const std::vector<ltp::PropertyTag>& attachmentTableColumns();

}  // namespace pst::messaging
