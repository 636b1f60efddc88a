#pragma once
// Turns a message draft into the node of a message: its property context,
// with the recipient table, the attachment table and every attachment (and
// embedded message) in its subnode tree, laid out as Outlook lays them out
// ([MS-PST] 2.4.5, 2.4.6). Also gives the values the folder's contents
// table row takes from the message.

#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/messaging/message_draft.h"
#include "platform/pst/ndb/node_content.h"
#include "platform/pst/ndb/write_transaction.h"

namespace pst::messaging {

struct BuiltMessage {
    ndb::NodeContent content;
    // The message's properties as stored, for its contents-table row.
    std::vector<std::pair<ltp::PropertyTag, ltp::PropertyValue>> properties;
};

class MessageWriter {
public:
    // Borrows both; new node ids and row versions come from `tx`, ids of
    // named properties from `names` (which grows with new names).
    MessageWriter(ndb::WriteTransaction& tx, ltp::NameIdMap& names) : m_tx(tx), m_names(names) {}

    BuiltMessage build(const MessageDraft& draft);

private:
    ndb::NodeContent buildAttachment(const AttachmentDraft& draft, std::uint32_t* size);

    ndb::WriteTransaction& m_tx;
    ltp::NameIdMap& m_names;
};

// The logical size of a node: the bytes of its data and, recursively, of its
// subnodes' data. PidTagMessageSize holds this for a message node.
std::uint64_t logicalSize(const ndb::NodeContent& content);

// PidTagAttachSize of an attachment with these properties: the logical size
// of every property, the size property itself counted with its 4 bytes and
// an embedded message (PtypObject) with `embeddedSize`.
std::uint32_t attachmentSize(const std::vector<std::pair<ltp::PropertyTag, ltp::PropertyValue>>& values,
                             std::uint32_t embeddedSize);

}  // namespace pst::messaging
