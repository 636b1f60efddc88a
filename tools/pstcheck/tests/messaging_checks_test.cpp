// pstcheck's table and messaging checks: a small store written by our own
// store, then damaged in one place per case through the node database's
// write path (so every checksum is right and only the one rule is broken).
// Each fault must be found with the node, row, property and both values.

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "tools/pstcheck/check_registry.h"

#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/ndb/node_database.h"
#include "testing/test_data.h"
#include "tools/pstcheck/tests/findings_text.h"

#include <gtest/gtest.h>

using namespace pst;
using namespace pst::ltp;
using namespace pst::ndb;

namespace {

// Subnode ids within a message's content. The recipient table has the same id in an embedded
// message as in a top-level one.
constexpr NodeId kRecipientTable{0x692};
constexpr NodeId kAttachmentTable{0x671};

// Builds a mail with one recipient and a body made from the subject. The read argument decides the
// only flag set here, and the expected unread counts rest on it. The has-attachment flag is left
// out of the draft even for mails that get an attachment.
messaging::MessageDraft mail(const std::u16string& subject, bool read)
{
    messaging::MessageDraft d;
    d.properties.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
    d.properties.set(mapi::PidTagSubject, PropertyValue::string(subject));
    d.properties.set(mapi::PidTagBody, PropertyValue::string(u"Body of " + subject));
    d.properties.set(mapi::PidTagMessageFlags, PropertyValue::integer32(read ? 1 : 0));
    messaging::RecipientDraft r;
    r.properties.set(mapi::PidTagRecipientType, PropertyValue::integer32(1));
    r.properties.set(mapi::PidTagDisplayName, PropertyValue::string(u"Bob Example"));
    r.properties.set(mapi::PidTagAddressType, PropertyValue::string(u"SMTP"));
    r.properties.set(mapi::PidTagEmailAddress, PropertyValue::string(u"bob@example.com"));
    d.recipients.push_back(std::move(r));
    return d;
}

// Gives the attachment a name and 100 bytes of content. The name is what the row comparison case
// later changes on one side only.
messaging::AttachmentDraft fileAttachment(const std::u16string& name)
{
    messaging::AttachmentDraft a;
    a.properties.set(mapi::PidTagAttachFilename, PropertyValue::string(name));
    a.properties.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(Bytes(100, std::byte{0x5A})));
    return a;
}

// Returns a default NodeId when no subnode has the type. The messages written below have at most
// one attachment each, and an attachment at most one message, so the first match is the one
// wanted.
NodeId firstSubnodeOfType(const NodeContent& content, NodeType type)
{
    for (const auto& [nid, sub] : content.subnodes)
        if (NodeId{nid}.type() == type)
            return NodeId{nid};
    return NodeId{};
}

// The store every case damages: Inbox (a read mail and an unread one with
// an attachment) and its subfolder Sub (a mail with an embedded mail).
struct Written {
    testing_support::TempDir dir;
    // Initialized from dir, so dir has to stay declared ahead of it.
    std::filesystem::path file = dir / "store.pst";
    // The last three of attached's and embedding's parts (attachment, embeddingAttachment,
    // embedded) are subnode ids. They are reached through the content of the message that holds
    // them, while the other ids name nodes of their own.
    NodeId ipm, inbox, sub, plain, attached, attachment, embedding, embeddingAttachment, embedded;

    Written()
    {
        auto store = messaging::Store::create(file, u"store");
        ipm = store->ipmSubtree();
        inbox = store->addFolder(ipm, u"Inbox", u"IPF.Note");
        sub = store->addFolder(inbox, u"Sub", u"IPF.Note");
        // Inbox ends up with two mails, one of them unread, and Sub with one unread mail. The
        // count cases below expect exactly these numbers: 2 and 1 for Inbox, 1 for Sub.
        plain = store->addMessage(inbox, mail(u"plain", true));
        messaging::MessageDraft withFile = mail(u"with a file", false);
        withFile.attachments.push_back(fileAttachment(u"a.bin"));
        attached = store->addMessage(inbox, withFile);
        messaging::MessageDraft withMail = mail(u"with a mail", false);
        messaging::AttachmentDraft inner;
        // The inner mail gets an attachment too, so the undamaged store also exercises the checks
        // on an attachment table nested inside an embedded message.
        inner.embedded = std::make_unique<messaging::MessageDraft>(mail(u"inner", true));
        inner.embedded->attachments.push_back(fileAttachment(u"inner.bin"));
        withMail.attachments.push_back(std::move(inner));
        embedding = store->addMessage(sub, withMail);
        store->commit();
        // Lets go of the store before the same file is opened again through the node database.
        store.reset();

        // The store returns ids for folders and messages but not for what lies inside a message,
        // so those are read back from the written file.
        auto db = NodeDatabase::open(file);
        attachment = firstSubnodeOfType(db->readNode(attached), NodeType::Attachment);
        const NodeContent outer = db->readNode(embedding);
        embeddingAttachment = firstSubnodeOfType(outer, NodeType::Attachment);
        // Two levels down: the outer message's content holds the attachment, and the attachment's
        // content holds the embedded message.
        embedded = firstSubnodeOfType(outer.subnodes.at(embeddingAttachment.value), NodeType::NormalMessage);
    }
};

// A folder's tables share the folder's index and differ from it only in the node type, so a
// table's id follows from the folder's without any lookup.
NodeId tableOf(NodeId folder, NodeType type)
{
    return NodeId::make(type, folder.index());
}

// The content with one property of its property context changed; its
// subnodes kept.
NodeContent withProperty(const NodeContent& content, PropertyTag tag, const PropertyValue& value)
{
    // The property context is rebuilt whole, and build() knows nothing of the content's other
    // subnodes, such as the recipient and attachment tables. They are copied back afterwards, or
    // changing one property would drop them too. emplace does not overwrite, so a subnode that
    // build() made itself wins over an old one of the same id.
    PropertyContextBuilder pc = PropertyContextBuilder::from(PropertyContext(content));
    pc.set(tag, value);
    NodeContent out = pc.build();
    for (const auto& [nid, sub] : content.subnodes)
        out.subnodes.emplace(nid, sub);
    return out;
}

// Lets a case shift a value by a small amount, such as a size the store worked out, without
// writing the number down. The property must exist and be a 32-bit integer.
std::int32_t propertyOf(const NodeContent& content, PropertyTag tag)
{
    return PropertyContext(content).get(tag).asInteger32();
}

// Changes nodes through the node database's write path; commits when done.
class Editor {
public:
    explicit Editor(const std::filesystem::path& file)
        : m_file(file, DiskFile::Mode::ReadWrite), m_tx(WriteTransaction::open(m_file))
    {
    }
    // The changes reach the file when the Editor goes out of scope, so a check of the file has to
    // come after that.
    ~Editor() { m_tx->commit(); }

    NodeContent read(NodeId nid) const { return m_tx->readNode(nid); }
    // Replaces the content and keeps the parent the node already has. The node must exist, since
    // the result of findNode is dereferenced straight away.
    void put(NodeId nid, const NodeContent& content) { m_tx->putNode(nid, m_tx->findNode(nid)->parent, content); }
    // Writes the same content under another parent. No table is touched, so the row that lists the
    // node stays where it was and now disagrees with the parent id.
    void reparent(NodeId nid, NodeId parent) { m_tx->putNode(nid, parent, read(nid)); }
    // Takes out the node alone; a table row that names it is left behind.
    void remove(NodeId nid) { m_tx->removeNode(nid); }
    void setProperty(NodeId nid, PropertyTag tag, const PropertyValue& value)
    {
        put(nid, withProperty(read(nid), tag, value));
    }
    template <typename Change>
    void changeTable(NodeId table, Change change)
    {
        // Loads the existing table into a builder, so the rows and cells that the change does not
        // touch are carried over to the new content.
        const NodeContent old = read(table);
        TableContextBuilder builder = TableContextBuilder::from(TableContext(old));
        change(builder);
        put(table, builder.build());
    }
    template <typename Change>
    void changeContent(NodeId nid, Change change)
    {
        // For edits inside a message: the content is handed over with its subnodes, so a change
        // can go as deep as it needs and the whole is written back in one put.
        NodeContent content = read(nid);
        change(content);
        put(nid, content);
    }

private:
    // Declared ahead of m_tx because the transaction is opened on it; members are destroyed in
    // reverse order, so the file also outlives the transaction.
    DiskFile m_file;
    std::unique_ptr<WriteTransaction> m_tx;
};

using pstcheck_test::joined;

// Whether one finding holds every fragment.
bool found(const std::vector<std::string>& findings, const std::vector<std::string>& fragments)
{
    // The fragments must all occur in the same finding, in whatever order. Pieces spread over
    // several findings do not count, which keeps a case from passing on unrelated reports.
    for (const std::string& f : findings) {
        bool all = true;
        for (const std::string& part : fragments)
            all = all && f.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

// Always means that both the strict and the lenient run must report the fault. StrictOnly means
// that the strict run reports it and the lenient run has no findings at all.
enum class Mode { Always, StrictOnly };

// The members are plain function pointers, so the outer lambdas of a case cannot capture anything.
// What they need comes in through Written, whose ids exist only once the store has been written;
// that is also why the expected text is computed by a function.
struct DamageCase {
    const char* name;
    void (*plant)(Editor&, const Written&);
    std::vector<std::string> (*expect)(const Written&);  // fragments of one finding
    Mode mode = Mode::Always;
};

class Damage : public ::testing::TestWithParam<DamageCase> {};

// The baseline for the damage cases: if the untouched store already had findings, a case could
// pass without its fault being seen, and the StrictOnly cases could not expect an empty lenient
// run. Comparing the joined text makes a failure print the findings themselves.
TEST(MessagingChecks, PassOnWhatOurStoreWrites)
{
    Written w;
    EXPECT_EQ(joined(pstcheck::checkFile(w.file, {.strict = true})), "");
    EXPECT_EQ(joined(pstcheck::checkFile(w.file)), "");
}

TEST_P(Damage, IsFound)
{
    // A new store for each case, so the damage of one never shows up in another.
    Written w;
    {
        // The inner block ends the Editor's life and with it commits the damage, before checkFile
        // opens the file.
        Editor edit(w.file);
        GetParam().plant(edit, w);
    }
    // Uses the ids recorded before the damage, so it works even when the case removed the node. At
    // least one fragment is needed, as the failure messages print the first.
    const std::vector<std::string> fragments = GetParam().expect(w);
    const auto strict = pstcheck::checkFile(w.file, {.strict = true});
    EXPECT_TRUE(found(strict, fragments)) << fragments.front() << "\n" << joined(strict);
    const auto lenient = pstcheck::checkFile(w.file);
    // A StrictOnly case is held to an empty result here, so its plant must leave nothing behind
    // that the lenient run would object to.
    if (GetParam().mode == Mode::Always)
        EXPECT_TRUE(found(lenient, fragments)) << fragments.front() << "\n" << joined(lenient);
    else
        EXPECT_EQ(joined(lenient), "");
}

// Formats ids with the same hex function as the findings, so that the expected text follows any
// change of format.
std::string h(NodeId nid)
{
    return hex(nid.value);
}

// Each case brings its name, the damage and the fragments to look for. The last argument names the
// test after the case, as in Faults/Damage.IsFound/MissingRecipientTable, so names must be unique
// and free of spaces and punctuation. One plant may cause several findings; the fragments single
// out the one the case is about.
INSTANTIATE_TEST_SUITE_P(
    Faults, Damage,
    ::testing::Values(
        DamageCase{"ContentsRowWithAWrongSize",
                   [](Editor& e, const Written& w) {
                       // The planted size lies far above the real one because a row size below the
                       // message's is accepted without strict, as the
                       // ContentsRowSmallerThanItsMessage case shows.
                       e.changeTable(tableOf(w.inbox, NodeType::ContentsTable), [&](TableContextBuilder& t) {
                           t.setCell(w.plain.value, mapi::PidTagMessageSize, PropertyValue::integer32(999999));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       // The row number and the message's real size are left out of the fragments,
                       // since both depend on how the store laid things out.
                       return {"messages: message " + h(w.plain) + " (row ",
                               "of table " + h(tableOf(w.inbox, NodeType::ContentsTable)),
                               "property 0x0E080003: the row has 999999, the object has "};
                   }},
        DamageCase{"ContentsRowWithADifferentSubject",
                   [](Editor& e, const Written& w) {
                       e.changeTable(tableOf(w.inbox, NodeType::ContentsTable), [&](TableContextBuilder& t) {
                           // Only the row changes. The message keeps "with a file", so the finding
                           // can show both values.
                           t.setCell(w.attached.value, mapi::PidTagSubject, PropertyValue::string(u"other"));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.attached),
                               "property 0x0037001F: the row has \"other\", the object has \"with a file\""};
                   }},
        DamageCase{
            "ContentsRowWithoutACellItsMessageHas",
            [](Editor& e, const Written& w) {
                // Clearing removes the cell altogether, which leads to the finding for a missing
                // cell and not to one for a differing value.
                e.changeTable(tableOf(w.inbox, NodeType::ContentsTable),
                              [&](TableContextBuilder& t) { t.clearCell(w.plain.value, mapi::PidTagSubject); });
            },
            [](const Written& w) -> std::vector<std::string> {
                return {"message " + h(w.plain), "property 0x0037001F: the row has no cell, the object has \"plain\""};
            }},
        DamageCase{"HierarchyRowWithAWrongCount",
                   [](Editor& e, const Written& w) {
                       e.changeTable(tableOf(w.ipm, NodeType::HierarchyTable), [&](TableContextBuilder& t) {
                           // Inbox's row sits in the hierarchy table of its parent, not in its
                           // own. The folder itself keeps the right count of 2, so the row's 7 is
                           // what stands out.
                           t.setCell(w.inbox.value, mapi::PidTagContentCount, PropertyValue::integer32(7));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"folders: folder " + h(w.inbox) + " (row ",
                               " of hierarchy table " + h(tableOf(w.ipm, NodeType::HierarchyTable)) + ")",
                               "property 0x36020003: the row has 7, the object has 2"};
                   }},
        DamageCase{
            "HierarchyRowWithAWrongName",
            [](Editor& e, const Written& w) {
                e.changeTable(tableOf(w.inbox, NodeType::HierarchyTable), [&](TableContextBuilder& t) {
                    t.setCell(w.sub.value, mapi::PidTagDisplayName, PropertyValue::string(u"Other"));
                });
            },
            [](const Written& w) -> std::vector<std::string> {
                return {"folder " + h(w.sub), "property 0x3001001F: the row has \"Other\", the object has \"Sub\""};
            }},
        DamageCase{"FolderCountAgainstItsContentsTable",
                   [](Editor& e, const Written& w) {
                       // Sub holds one mail, so 3 contradicts its contents table. Its row in
                       // Inbox's hierarchy table is not updated and differs as well; the fragment
                       // asks for the count finding, not for the row finding.
                       e.setProperty(w.sub, mapi::PidTagContentCount, PropertyValue::integer32(3));
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"folder " + h(w.sub) +
                               ", property 0x36020003: expected 1 (rows in its contents table), found 3"};
                   }},
        DamageCase{"FolderUnreadCountAgainstItsContentsTable",
                   [](Editor& e, const Written& w) {
                       // Of Inbox's two mails only the one with the attachment is unread, hence
                       // the expected 1 against the planted 2.
                       e.setProperty(w.inbox, mapi::PidTagContentUnreadCount, PropertyValue::integer32(2));
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"folder " + h(w.inbox) + ", property 0x36030003: expected 1", "found 2"};
                   }},
        DamageCase{"SubfoldersFlagOfAFolderWithoutChildren",
                   [](Editor& e, const Written& w) {
                       // Sub has no subfolders, so its hierarchy table exists but has 0 rows, and
                       // the flag has to be false.
                       e.setProperty(w.sub, mapi::PidTagSubfolders, PropertyValue::boolean(true));
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"folder " + h(w.sub) +
                               ", property 0x360A000B: expected false (0 rows in its hierarchy table), found true"};
                   }},
        DamageCase{"MissingRecipientTable",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.plain, [](NodeContent& c) { c.subnodes.erase(kRecipientTable.value); });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.plain) + ": no recipient table (subnode 0x692)"};
                   }},
        DamageCase{"MissingRecipientTableOfAnEmbeddedMessage",
                   [](Editor& e, const Written& w) {
                       // The path runs from the attachment to the embedded message to its
                       // recipient table. at() throws when a step is absent, so a changed layout
                       // fails the case instead of leaving the store undamaged. Only the last step
                       // uses erase, which would ignore an id that is not there.
                       e.changeContent(w.embedding, [&](NodeContent& c) {
                           c.subnodes.at(w.embeddingAttachment.value)
                               .subnodes.at(w.embedded.value)
                               .subnodes.erase(kRecipientTable.value);
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.embedding) + ", attachment " + h(w.embeddingAttachment),
                               "embedded message " + h(w.embedded) + ": no recipient table"};
                   }},
        DamageCase{"HasAttachmentsFlagClearedOnAMessageWithOne",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.attached, [](NodeContent& c) {
                           // Masks out the one bit and keeps the other flags, so the read state
                           // stays as it was.
                           c = withProperty(c, mapi::PidTagMessageFlags,
                                            PropertyValue::integer32(propertyOf(c, mapi::PidTagMessageFlags) &
                                                                     ~mapi::kMessageFlagHasAttachment));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.attached) +
                               ", property 0x0E070003: the has-attachments flag is clear, but its attachment table "
                               "has 1 rows"};
                   }},
        DamageCase{"HasAttachmentsFlagSetOnAMessageWithout",
                   [](Editor& e, const Written& w) {
                       // The 1 is the read flag that mail() gave this message. Dropping it would
                       // make the mail unread and upset Inbox's unread count along with the
                       // attachment flag.
                       e.setProperty(w.plain, mapi::PidTagMessageFlags,
                                     PropertyValue::integer32(1 | mapi::kMessageFlagHasAttachment));
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.plain) + ", property 0x0E070003: the has-attachments flag is set",
                               "has 0 rows"};
                   }},
        DamageCase{"AttachmentRowWithoutItsObject",
                   [](Editor& e, const Written& w) {
                       // The attachment table is left alone, so its row 0, the only one, now
                       // points at a subnode that is gone.
                       e.changeContent(w.attached, [&](NodeContent& c) { c.subnodes.erase(w.attachment.value); });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.attached) + ", attachment " + h(w.attachment) +
                               " (row 0 of its attachment table): no such attachment object"};
                   }},
        DamageCase{"AttachmentRowDiffersFromItsObject",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.attached, [&](NodeContent& c) {
                           // A reference into the message's content, so the assignment below
                           // changes the copy that changeContent writes back. withProperty returns
                           // a new content, so reading from a while replacing it does no harm.
                           NodeContent& a = c.subnodes.at(w.attachment.value);
                           a = withProperty(a, mapi::PidTagAttachFilename, PropertyValue::string(u"b.bin"));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"attachment " + h(w.attachment),
                               "property 0x3704001F: the row has \"a.bin\", the object has \"b.bin\""};
                   }},
        DamageCase{"AttachmentSizeNotTheSizeOfItsProperties",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.attached, [&](NodeContent& c) {
                           NodeContent& a = c.subnodes.at(w.attachment.value);
                           // Starts from the size the store wrote, so the case holds whatever that
                           // number is; the fragments leave both numbers out for the same reason.
                           a = withProperty(a, mapi::PidTagAttachSize,
                                            PropertyValue::integer32(propertyOf(a, mapi::PidTagAttachSize) + 2));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"attachment " + h(w.attachment), "property 0x0E200003: expected ",
                               " (the sizes of its properties), found "};
                   }},
        DamageCase{"EmbeddedObjectSizeNotTheMessagesSize",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.embedding, [&](NodeContent& c) {
                           NodeContent& a = c.subnodes.at(w.embeddingAttachment.value);
                           Bytes object = PropertyContext(a).get(mapi::PidTagAttachDataObject).data();
                           // Byte 4 belongs to the size kept in the object value. Flipping its
                           // lowest bit is enough to make it differ from the embedded message's
                           // own size, while bytes 0 to 3, ahead of it, stay as they are.
                           object[4] = static_cast<std::byte>(std::to_integer<int>(object[4]) ^ 1);
                           // The value is put together from a type and raw bytes, so Object has to
                           // be given again for the property to keep its type.
                           a = withProperty(a, mapi::PidTagAttachDataObject,
                                            PropertyValue(PropertyType::Object, object));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"attachment " + h(w.embeddingAttachment), "property 0x3701000D: size ",
                               ", but the embedded message's 0x0E080003 is "};
                   }},
        DamageCase{"AttachmentObjectWithoutARow",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.attached, [&](NodeContent& c) {
                           // The attachment table is a subnode of the message and has no node of
                           // its own for changeTable to read, so the same load, change and build
                           // steps are done here in place.
                           NodeContent& table = c.subnodes.at(kAttachmentTable.value);
                           TableContextBuilder t = TableContextBuilder::from(TableContext(table));
                           t.removeRow(w.attachment.value);
                           table = t.build();
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"attachment " + h(w.attachment) + ": not listed by the attachment table"};
                   }},
        DamageCase{"MessageWithAWrongParent", [](Editor& e, const Written& w) { e.reparent(w.plain, w.sub); },
                   [](const Written& w) -> std::vector<std::string> {
                       // Inbox is the expected parent because its contents table still lists the
                       // message; Sub is merely what the node now says.
                       return {"message " + h(w.plain), "parent id " + h(w.sub) + ", expected " + h(w.inbox)};
                   }},
        DamageCase{"FolderWithAWrongParent", [](Editor& e, const Written& w) { e.reparent(w.sub, w.ipm); },
                   [](const Written& w) -> std::vector<std::string> {
                       // The same for folders: Sub's row remains in Inbox's hierarchy table,
                       // although the node now names the folder above Inbox.
                       return {"folder " + h(w.sub), "parent id " + h(w.ipm) + ", expected " + h(w.inbox)};
                   }},
        DamageCase{"MessageNoContentsTableLists",
                   [](Editor& e, const Written& w) {
                       // The message node stays and still names Sub as its parent. Only a pass
                       // over all nodes can notice it, as no row leads there any more.
                       e.changeTable(tableOf(w.sub, NodeType::ContentsTable),
                                     [&](TableContextBuilder& t) { t.removeRow(w.embedding.value); });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"node " + h(w.embedding) + ": not listed by the contents table of its parent " +
                               h(w.sub)};
                   }},
        DamageCase{"ContentsRowOfAMissingMessage", [](Editor& e, const Written& w) { e.remove(w.plain); },
                   [](const Written& w) -> std::vector<std::string> {
                       // The row outlives the node. Its number is left open, since it depends on
                       // the order of rows in the table.
                       return {"message " + h(w.plain) + " (row ", ": no such node"};
                   }},
        DamageCase{"FolderWithoutItsHierarchyTable",
                   [](Editor& e, const Written& w) { e.remove(tableOf(w.sub, NodeType::HierarchyTable)); },
                   [](const Written& w) -> std::vector<std::string> {
                       // Sub has no subfolders, yet the table is still required: an empty table
                       // and a missing one are different things to the checker.
                       return {"folder " + h(w.sub) + ": no hierarchy table " +
                               h(tableOf(w.sub, NodeType::HierarchyTable))};
                   }},
        DamageCase{"MessageSizeLargerThanItsNode",
                   [](Editor& e, const Written& w) {
                       e.changeContent(w.plain, [](NodeContent& c) {
                           // One byte too many is already a finding in both modes; one too few, in
                           // the case below, is a finding only in strict mode.
                           c = withProperty(c, mapi::PidTagMessageSize,
                                            PropertyValue::integer32(propertyOf(c, mapi::PidTagMessageSize) + 1));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.plain) + ", property 0x0E080003: expected ",
                               " (the logical size of its node), found "};
                   }},
        // Smaller sizes are what older Outlook versions write: only --strict
        // holds a file to the exact logical size (message and its row).
        DamageCase{"MessageSizeSmallerThanItsNode",
                   [](Editor& e, const Written& w) {
                       // Message and row get the same reduced size. Changing only one would add a
                       // mismatch between the two, and this case is about the message's size
                       // against its node.
                       const std::int32_t size = propertyOf(e.read(w.plain), mapi::PidTagMessageSize) - 1;
                       e.setProperty(w.plain, mapi::PidTagMessageSize, PropertyValue::integer32(size));
                       e.changeTable(tableOf(w.inbox, NodeType::ContentsTable), [&](TableContextBuilder& t) {
                           t.setCell(w.plain.value, mapi::PidTagMessageSize, PropertyValue::integer32(size));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.plain) + ", property 0x0E080003: expected ", "(the logical size"};
                   },
                   Mode::StrictOnly},
        DamageCase{"ContentsRowSmallerThanItsMessage",
                   [](Editor& e, const Written& w) {
                       // Here only the row is lowered, and the message keeps its right size. The
                       // lenient run accepts a row below its message, whereas the 999999 of the
                       // first case fails in both modes.
                       e.changeTable(tableOf(w.inbox, NodeType::ContentsTable), [&](TableContextBuilder& t) {
                           t.setCell(w.plain.value, mapi::PidTagMessageSize, PropertyValue::integer32(10));
                       });
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"message " + h(w.plain), "property 0x0E080003: the row has 10, the object has"};
                   },
                   Mode::StrictOnly},
        // The list and table checks pick nodes by their id's type: a folder
        // table that is no table is found.
        DamageCase{"ContentsTableThatIsNoTable",
                   [](Editor& e, const Written& w) {
                       // Stores a copy of Sub's property context under the id of its associated
                       // contents table. The node can be read and its heap is well formed, but its
                       // client signature is that of a property context, which is the field the
                       // finding names.
                       e.put(tableOf(w.sub, NodeType::AssocContentsTable),
                             withProperty(e.read(w.sub), mapi::PidTagSubject, PropertyValue::string(u"x")));
                   },
                   [](const Written& w) -> std::vector<std::string> {
                       return {"ltp: node " + h(tableOf(w.sub, NodeType::AssocContentsTable)) + ": ", "bClientSig"};
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
