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

#include <optional>

namespace pst::messaging {

struct BuiltMessage {
    ndb::NodeContent content;
    // Bytes of attachment data in `content` that were written ahead of the
    // node (its blocks named in NodeContent::reused, absent from memory).
    std::uint64_t streamedSize = 0;
    // Bytes of subnode data (tables, attachments' own nodes) in `content`
    // that were written ahead the same way; like streamedSize, part of the
    // message's logical size.
    std::uint64_t aheadSize = 0;
    // The message's properties as stored, for its contents-table row.
    std::vector<std::pair<ltp::PropertyTag, ltp::PropertyValue>> properties;
};

class MessageWriter {
public:
    // Borrows both; new node ids and row versions come from `tx`, ids of
    // named properties from `names` (which grows with new names).
    MessageWriter(ndb::WriteTransaction& tx, ltp::NameIdMap& names) : m_tx(tx), m_names(names) {}

    BuiltMessage build(const MessageDraft& draft);
    // After a build that threw: gives back the attachment blocks it had
    // written ahead, which no node will take now.
    void abandon();

private:
    struct BuiltAttachment {
        ndb::NodeContent content;
        std::uint32_t size = 0;  // PidTagAttachSize
        std::uint64_t streamedSize = 0;
        std::uint64_t aheadSize = 0;  // of an embedded message
    };
    // Nullopt when the attachment's data source gave up: it is left out.
    std::optional<BuiltAttachment> buildAttachment(const AttachmentDraft& draft);
    // Writes the node's own data blocks ahead (named in `reused` from then
    // on, left out of memory); its subnodes stay as they are. Gives the
    // bytes written.
    std::uint64_t writeAhead(ndb::NodeContent& content);

    ndb::WriteTransaction& m_tx;
    ltp::NameIdMap& m_names;
    std::vector<ndb::BlockId> m_streamed;  // blocks written ahead, for abandon()
};

// The logical size of a node: the bytes of its data and, recursively, of its
// subnodes' data. PidTagMessageSize holds this for a message node.
std::uint64_t logicalSize(const ndb::NodeContent& content);

// PidTagAttachSize of an attachment with these properties: the logical size
// of every property, the size property itself counted with its 4 bytes, an
// embedded message (PtypObject) with `embeddedSize` and `streamedSize` bytes
// of data that are not among the values.
std::uint32_t attachmentSize(const std::vector<std::pair<ltp::PropertyTag, ltp::PropertyValue>>& values,
                             std::uint32_t embeddedSize, std::uint64_t streamedSize = 0);

}  // namespace pst::messaging
