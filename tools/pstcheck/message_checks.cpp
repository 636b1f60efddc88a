// Checks of the messages: every contents-table row against the message it
// lists and the message's parent against the folder whose table lists it;
// in every message (embedded ones included) the size on disk, the recipient
// table, the has-attachments flag and the attachment rows against the
// attachment objects.

#include "platform/mapi_tags/property_tags.h"
#include "tools/pstcheck/check_registry.h"
#include "tools/pstcheck/row_match.h"

#include "platform/mapi_tags/property_values.h"
#include "platform/pst/messaging/message_writer.h"
#include "platform/pst/messaging/store_template.h"

#include <set>

using namespace pst;
using namespace pst::ltp;
using namespace pst::ndb;

namespace pstcheck {

namespace {

// Starts from the contents and associated contents tables of every normal folder and follows each
// row to its message. checkMessages walks the folders, checkContentsTable takes the rows of one
// table, and checkMessage examines a normal message and, through checkAttachments, the messages
// embedded in it. Those two call each other, which is why this declaration comes first. All tables
// enter their rows in one Listings, which is asked for unlisted messages after the last folder.
void checkMessage(CheckContext& ctx, const std::string& where, const NodeContent& message);

// Keeps a missing property apart from a stored 0: an empty optional compares unequal to every
// number, so the callers' comparisons report a missing size without a test of their own.
std::optional<std::int32_t> integer(const PropertyContext& pc, PropertyTag tag)
{
    std::optional<PropertyValue> v = pc.find(tag);
    return v ? std::optional(v->asInteger32()) : std::nullopt;
}

// PidTagAttachSize against the sizes of the attachment's properties, which
// every Outlook version computes the same way (all attachments in testdata).
void checkAttachmentSize(CheckContext& ctx, const std::string& where, const PropertyContext& pc,
                         const std::optional<PropertyValue>& object)
{
    std::vector<std::pair<PropertyTag, PropertyValue>> values;
    for (const PropertyContext::Entry& e : pc.entries())
        values.emplace_back(e.tag, pc.get(e.tag.id));
    // A given object must hold 8 bytes, the size being the second four. checkAttachments sees to
    // that by resetting an object of any other length; without an object the embedded size is 0.
    const std::uint32_t embeddedSize = object ? loadU32(object->data().data() + 4) : 0;
    const std::int64_t expected = messaging::attachmentSize(values, embeddedSize);
    const std::optional<std::int32_t> found = integer(pc, mapi::PidTagAttachSize);
    if (found != expected)
        ctx.report(where + ", property " + describeTag(mapi::PidTagAttachSize) + ": expected " +
                   std::to_string(expected) + " (the sizes of its properties), found " +
                   (found ? std::to_string(*found) : "none"));
}

// The attachment table's rows against the attachment subnodes, and the
// messages embedded in them.
void checkAttachments(CheckContext& ctx, const std::string& where, const NodeContent& message, std::size_t* rows)
{
    // Without an attachment table *rows keeps the caller's value and nothing counts as listed, so
    // the loop at the end reports every attachment subnode.
    auto tableNode = message.subnodes.find(messaging::NID_ATTACHMENT_TABLE.value);
    std::set<std::uint32_t> listed;
    if (tableNode != message.subnodes.end()) {
        const TableContext table(tableNode->second);
        *rows = table.rowCount();
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            const NodeId nid{table.rowId(r)};
            const std::string row = where + ", attachment " + hex(nid.value) + " (row " + std::to_string(r) +
                                    " of its attachment table)";
            auto attachment = message.subnodes.find(nid.value);
            // Both tests must pass before attachment->second is used. A row that fails still
            // counts in *rows.
            if (nid.type() != NodeType::Attachment || attachment == message.subnodes.end()) {
                ctx.report(row + ": no such attachment object");
                continue;
            }
            // Noted before the object is examined, so an attachment with wrong properties is not
            // also reported as unlisted.
            listed.insert(nid.value);
            const PropertyContext pc(attachment->second);
            compareRowWithObject(row, table, r, pc, ctx);
            std::optional<PropertyValue> object = pc.find(mapi::PidTagAttachDataObject);
            if (object && object->data().size() != 8) {
                ctx.report(row + ", property " + describeTag(mapi::PidTagAttachDataObject) + ": " +
                           std::to_string(object->data().size()) + " bytes, expected 8 (node id and size)");
                // Dropping the object keeps the loads at offsets 0 and 4 from reading past a short
                // value. The attachment size is then computed with an embedded size of 0, and no
                // embedded message is looked for.
                object.reset();
            }
            checkAttachmentSize(ctx, row, pc, object);
            // Only this attach method has a message to follow; for the others the row is done once
            // its size is compared.
            if (integer(pc, mapi::PidTagAttachMethod) != mapi::kAttachEmbeddedMessage || !object)
                continue;
            const std::uint32_t embeddedId = loadU32(object->data().data());
            // The id is looked up among the attachment's own subnodes, not those of the message
            // that holds the attachment.
            auto embedded = attachment->second.subnodes.find(embeddedId);
            if (embedded == attachment->second.subnodes.end()) {
                ctx.report(row + ": the embedded message " + hex(embeddedId) + " is not among its subnodes");
                continue;
            }
            const std::string inner = row + ", embedded message " + hex(embeddedId);
            // Held in 64 bits so that an unsigned size of 0x80000000 stays 2147483648 and cannot
            // equal a negative 32-bit message size.
            const std::int64_t objectSize = loadU32(object->data().data() + 4);
            const std::optional<std::int32_t> innerSize = integer(PropertyContext(embedded->second),
                                                                  mapi::PidTagMessageSize);
            if (innerSize != objectSize)
                ctx.report(row + ", property " + describeTag(mapi::PidTagAttachDataObject) + ": size " +
                           std::to_string(objectSize) + ", but the embedded message's " +
                           describeTag(mapi::PidTagMessageSize) + " is " +
                           (innerSize ? std::to_string(*innerSize) : "none"));
            // An embedded message gets the same checks as a top-level one, down through its own
            // attachments, and the growing prefix names the path to it.
            checkMessage(ctx, inner, embedded->second);
        }
    }
    // The other direction: the loop above finds rows without an object, this one finds objects
    // without a row.
    for (const auto& [nid, content] : message.subnodes) {
        (void)content;
        if (NodeId{nid}.type() == NodeType::Attachment && !listed.contains(nid))
            ctx.report(where + ", attachment " + hex(nid) + ": not listed by the attachment table");
    }
}

// One non-empty display property is enough. A property that is present but empty names nobody, so
// such a message may lack a recipient table outside strict mode.
bool namesRecipients(const PropertyContext& pc)
{
    for (PropertyTag tag : {mapi::PidTagDisplayTo, mapi::PidTagDisplayCc, mapi::PidTagDisplayBcc}) {
        if (std::optional<PropertyValue> v = pc.find(tag.id); v && !v->data().empty())
            return true;
    }
    return false;
}

// Works on the node's content alone, without its id or parent, so that it serves embedded messages
// too. Errors are left to checkContentsTable, which catches them per row.
void checkMessage(CheckContext& ctx, const std::string& where, const NodeContent& message)
{
    const PropertyContext pc(message);
    // Outlook 2007 SP2 and later store the logical size of the node; older
    // versions (and items copied in from other stores) a smaller count of
    // their own, never a larger one (testdata: pst2john_2003_*,
    // enron_slinger_r, javalibpst_*, pstsdk_test_*).
    const std::uint64_t logical = messaging::logicalSize(message);
    // With a logical size of 5000, a stored 4800 passes unless the check is strict, 5000 passes in
    // both modes, and 5001, a negative size or none at all is always a finding.
    std::optional<std::int32_t> size = integer(pc, mapi::PidTagMessageSize);
    if (!size || *size < 0 || static_cast<std::uint64_t>(*size) > logical ||
        (ctx.strict() && static_cast<std::uint64_t>(*size) != logical))
        ctx.report(where + ", property " + describeTag(mapi::PidTagMessageSize) + ": expected " +
                   (ctx.strict() ? "" : "at most ") + std::to_string(logical) +
                   " (the logical size of its node), found " + (size ? std::to_string(*size) : "none"));
    // Outlook leaves the table out of messages that have no recipients
    // (contacts, distribution lists, free/busy data, posts, drafts).
    if (!message.subnodes.contains(messaging::NID_RECIPIENT_TABLE.value) && (ctx.strict() || namesRecipients(pc)))
        ctx.report(where + ": no recipient table (subnode " + hex(messaging::NID_RECIPIENT_TABLE.value) + ")" +
                   (ctx.strict() ? "" : ", though it names recipients"));
    // Must start at 0, since checkAttachments sets it only when there is an attachment table.
    std::size_t attachments = 0;
    checkAttachments(ctx, where, message, &attachments);
    // Missing flags count as a clear flag. The flag is held against the number of rows, so a row
    // that names no existing attachment still calls for a set flag.
    const bool flagged = (integer(pc, mapi::PidTagMessageFlags).value_or(0) & mapi::kMessageFlagHasAttachment) != 0;
    if (flagged != (attachments > 0))
        ctx.report(where + ", property " + describeTag(mapi::PidTagMessageFlags) + ": the has-attachments flag is " +
                   (flagged ? "set" : "clear") + ", but its attachment table has " + std::to_string(attachments) +
                   " rows");
}

// Outlook leaves a row's size smaller than its message's after the message
// grew (testdata: pstsdk_submessage, rubymsg_attach_and_inline); never larger.
RowLeeway sizeLeeway(const CheckContext& ctx)
{
    RowLeeway leeway;
    if (!ctx.strict()) {
        // For a message of size 1200 a row saying 900 is accepted, while 1300 or -1 is not. The
        // tag is tested first so that asInteger32 is called on the size alone. In strict mode the
        // function stays unset.
        leeway.accepts = [](PropertyTag tag, const PropertyValue& cell, const PropertyValue& object) {
            return tag == mapi::PidTagMessageSize && cell.asInteger32() >= 0 &&
                   cell.asInteger32() < object.asInteger32();
        };
    }
    return leeway;
}

// The rows of one folder's contents (or associated contents) table.
void checkContentsTable(CheckContext& ctx, NodeId folder, NodeType tableType, Listings& listings)
{
    const NodeDatabase& db = ctx.db();
    const NodeId tableId = NodeId::make(tableType, folder.index());
    if (!db.findNode(tableId))
        return;  // reported by the folder checks
    const NodeContent tableNode = db.readNode(tableId);
    const TableContext table(tableNode);
    // The table decides which kind of message its rows may name: an associated message in a normal
    // contents table is a finding even though its node exists.
    const NodeType messageType = tableType == NodeType::ContentsTable ? NodeType::NormalMessage
                                                                      : NodeType::AssocMessage;
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        const NodeId nid{table.rowId(r)};
        const std::string row = "message " + hex(nid.value) + " (row " + std::to_string(r) + " of table " +
                                hex(tableId.value) + ")";
        std::optional<NbtEntry> entry = db.findNode(nid);
        if (nid.type() != messageType || !entry) {
            ctx.report(row + ": " + (entry ? "not a message node of that table's kind" : "no such node"));
            continue;
        }
        // Entered before the parent id and the content are examined, so a message with a wrong
        // parent or unreadable data still counts as listed.
        listings.add(ctx, row, nid, tableId);
        if (entry->parent != folder)
            ctx.report(row + ": parent id " + hex(entry->parent.value) + ", expected " + hex(folder.value) +
                       " whose table lists it");
        // Caught per row, so one unreadable message costs its own row and the rest of the table is
        // still checked.
        try {
            const NodeContent message = db.readNode(nid);
            compareRowWithObject(row, table, r, PropertyContext(message), ctx, sizeLeeway(ctx));
            // Associated messages are compared with their row only; their size, recipients and
            // attachments are not examined.
            if (messageType == NodeType::NormalMessage)
                checkMessage(ctx, "message " + hex(nid.value), message);
        } catch (const Error& e) {
            ctx.report(row + ": " + e.what());
        }
    }
}

bool isMessage(NodeId nid)
{
    return nid.type() == NodeType::NormalMessage || nid.type() == NodeType::AssocMessage;
}

void checkMessages(CheckContext& ctx)
{
    Listings listings;
    for (const NbtEntry& entry : ctx.db().listNodes()) {
        // A search folder shows messages that live in other folders, so the parent id rule would
        // not hold for its rows.
        if (entry.nid.type() != NodeType::NormalFolder)
            continue;
        for (NodeType table : {NodeType::ContentsTable, NodeType::AssocContentsTable}) {
            // Each table has its own try: an unreadable contents table does not keep the
            // associated one from being checked.
            try {
                checkContentsTable(ctx, entry.nid, table, listings);
            } catch (const Error& e) {
                ctx.report("folder " + hex(entry.nid.value) + ": " + e.what());
            }
        }
    }
    listings.reportUnlisted(ctx, isMessage, "contents table");
}

}  // namespace

void addMessageChecks(std::vector<Check>& checks)
{
    checks.push_back({"messages", checkMessages});
}

}  // namespace pstcheck
