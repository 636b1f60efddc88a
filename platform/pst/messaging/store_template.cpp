/*
 * Writes the nodes a new, empty PST store starts with and supplies the column sets for tables made
 * later. A NewStoreWriter puts the message store, the name map, the root folder, the table
 * templates, the fixed nodes and the special folders into the caller's transaction, which the
 * caller then commits. Folder ids are constants, so a hierarchy row can name a folder whose node
 * is put later; names and subfolder flags given in both places have to agree. The templates and
 * the column accessors at the end read the same arrays, which keeps later tables in step with the
 * templates.
 */
#include "platform/pst/messaging/store_template.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/messaging/entry_id.h"

#include <random>

namespace pst::messaging {

namespace {

using ltp::PropertyTag;
using ltp::PropertyType;
using ltp::PropertyValue;
using ndb::NodeContent;
using ndb::NodeId;

// Column tags as Outlook's empty store has them; the row id and row version
// columns every table carries are added by the table builder.
// clang-format off
// Hierarchy table template (0x60D): the tables of folders added later.
const std::uint32_t kHierarchyColumns[] = {
    0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x3001001F, 0x36020003, 0x36030003, 0x360A000B, 0x3613001F,
    0x66350003, 0x66360003,
};
// Contents table template (0x60E).
const std::uint32_t kContentsColumns[] = {
    0x00170003, 0x001A001F, 0x00360003, 0x0037001F, 0x00390040, 0x0042001F, 0x0057000B, 0x0058000B, 0x0070001F,
    0x00710102, 0x0E03001F, 0x0E04001F, 0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003, 0x0E300102, 0x0E330014,
    0x0E340102, 0x0E380003, 0x0E3C0102, 0x0E3D0102, 0x10970003, 0x30080040, 0x30130102, 0x65C60003,
};
// Associated-contents table template (0x60F).
const std::uint32_t kAssocContentsColumns[] = {
    0x001A001F, 0x0E070003, 0x0E170003, 0x3001001F, 0x6800001F, 0x6803000B, 0x68051003, 0x682F001F, 0x70030003,
    0x70040102, 0x70050102, 0x7006001F, 0x70070003,
};
// Search contents table template (0x610).
const std::uint32_t kSearchContentsColumns[] = {
    0x00170003, 0x001A001F, 0x00360003, 0x0037001F, 0x0042001F, 0x0057000B, 0x0058000B, 0x0E03001F, 0x0E04001F,
    0x0E05001F, 0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003, 0x0E2A000B, 0x30080040, 0x67F10003,
};
// Receive-folder table (0x62B): message class, folder node id.
const std::uint32_t kReceiveFolderColumns[] = {
    0x001A001F, 0x66050003,
};
// Outgoing queue table (0x64C).
const std::uint32_t kOutgoingQueueColumns[] = {
    0x00390040, 0x0E100003, 0x0E140003,
};
// Attachment table template (0x671).
const std::uint32_t kAttachmentColumns[] = {
    0x0E200003, 0x3704001F, 0x37050003, 0x370B0003,
};
// Recipient table template (0x692).
const std::uint32_t kRecipientColumns[] = {
    0x0C150003, 0x0E0F000B, 0x0FF90102, 0x0FFE0003, 0x0FFF0102, 0x3001001F, 0x3002001F, 0x3003001F, 0x300B0102,
    0x39000003, 0x39FF001F, 0x3A40000B,
};
// Undocumented table template 0x6B6.
const std::uint32_t kTemplate6B6Columns[] = {
    0x0E330014, 0x0E370102, 0x0E380003,
};
// Undocumented table template 0x6D7.
const std::uint32_t kTemplate6D7Columns[] = {
    0x001A001F, 0x0E300102, 0x0E310102, 0x0E330014, 0x0E340102, 0x0E380003, 0x0E3E0102,
};
// Undocumented table template 0x6F8.
const std::uint32_t kTemplate6F8Columns[] = {
    0x0E330014, 0x30070040,
};
// The root folder's associated contents.
const std::uint32_t kRootAssocContentsColumns[] = {
    0x001A001F, 0x0E070003, 0x0E170003, 0x3001001F, 0x30080040, 0x6800001F, 0x6803000B, 0x68051003, 0x682F001F,
    0x685D0003, 0x70030003, 0x70040102, 0x70050102, 0x7006001F, 0x70070003, 0x7C060003,
};
// "Top of Outlook data file": hierarchy.
const std::uint32_t kTopHierarchyColumns[] = {
    0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x10F4000B, 0x3001001F, 0x30200102, 0x30210102, 0x36020003,
    0x36030003, 0x360A000B, 0x3613001F, 0x36DA0102, 0x36DE0003, 0x66350003, 0x66360003, 0x66700102, 0x672D0003,
    0x67300014, 0x67310003, 0x6732001F, 0x6733001F, 0x68530003,
};
// "Top of Outlook data file": contents (0x8010 up are the named properties of the new map).
const std::uint32_t kTopContentsColumns[] = {
    0x00150040, 0x00170003, 0x001A001F, 0x00300040, 0x00360003, 0x0037001F, 0x00390040, 0x0042001F, 0x0057000B,
    0x0058000B, 0x0070001F, 0x00710102, 0x0E03001F, 0x0E04001F, 0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003,
    0x0E2B0003, 0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x0E3C0102, 0x0E3D0102, 0x0EA20003, 0x1035001F,
    0x10800003, 0x10900003, 0x10950003, 0x10970003, 0x30080040, 0x300B0102, 0x30130102, 0x36020003, 0x65C60003,
    0x6619001F, 0x6E010003, 0x80100003, 0x80110003, 0x8012000B, 0x8013101F, 0x80140003, 0x8015000B, 0x8016000B,
    0x8017000B, 0x80180102, 0x80190040, 0x801A0040, 0x801B0040, 0x801C000B, 0x801D001F, 0x801E000B, 0x801F0003,
    0x80200003, 0x80210003, 0x80220003,
};
// "Search Root": hierarchy.
const std::uint32_t kSearchRootHierarchyColumns[] = {
    0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x3001001F, 0x30070040, 0x30200102, 0x36020003, 0x36030003,
    0x360A000B, 0x3613001F, 0x36DA0102, 0x66350003, 0x66360003, 0x66700102, 0x672D0003, 0x67300014, 0x67310003,
    0x6732001F, 0x6733001F, 0x68530003,
};
// "IPM_COMMON_VIEWS": associated contents.
const std::uint32_t kCommonViewsAssocContentsColumns[] = {
    0x001A001F, 0x0E070003, 0x0E170003, 0x3001001F, 0x30080040, 0x6800001F, 0x6803000B, 0x68051003, 0x682F001F,
    0x68340003, 0x683A0003, 0x68410003, 0x68420102, 0x68430102, 0x68460003, 0x68470003, 0x68480003, 0x68530003,
    0x70030003, 0x70040102, 0x70050102, 0x7006001F, 0x70070003,
};
// clang-format on

// Store properties without a published name, with Outlook's values.
constexpr PropertyTag kStoreFlag6633{0x6633, PropertyType::Boolean};
constexpr PropertyTag kStoreValue66FA{0x66FA, PropertyType::Integer32};
constexpr PropertyTag kStoreValue66FC{0x66FC, PropertyType::Integer32};
constexpr PropertyTag kSearchCriteria660B{0x660B, PropertyType::Integer32};
// Has to stay the same tag as 0x66050003 in kReceiveFolderColumns, since writeTemplates() sets
// that column's cell through it.
constexpr PropertyTag kReceiveFolderNid{0x6605, PropertyType::Integer32};

// PidTagValidFolderMask of a new store: IPM subtree, wastebasket, common
// views and finder ([MS-PST] 2.4.3.1).
constexpr std::int32_t kNewStoreValidFolders = 0xC9;

// Nodes Outlook writes without documenting them, byte for byte: the folder
// list 0xEE1 and 0xF01, and the heaps of the id map 0xC01 (client 0x9C) and
// the message index 0xE01 (client 0xCC), both empty.
constexpr std::uint8_t kNode0EE1[] = {
    0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x22, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x42, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x82, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
constexpr std::uint8_t kNode0F01[] = {
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x29, 0xb0, 0xbd, 0x2d, 0xa4, 0xb0, 0xd5, 0x46, 0x8f, 0x1f, 0x3e, 0x56, 0xb5, 0xff,
    0x73, 0x5a, 0x86, 0x54, 0x0e, 0x68, 0x9a, 0x52, 0xad, 0x48, 0xad, 0xc3, 0x42, 0x16, 0xf8, 0x9a, 0x2e, 0x7d,
    0x6a, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x63, 0x49, 0xa5, 0x23, 0x3b, 0x7e, 0xdb, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
constexpr std::uint8_t kNode0C01[] = {
    0x18, 0x00, 0xec, 0x9c, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xb5,
    0x10, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x10, 0x00, 0x18, 0x00,
};
constexpr std::uint8_t kNode0E01[] = {
    0x4c, 0x00, 0xec, 0xcc, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xb3, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe2, 0x01, 0x00, 0x00, 0xb5, 0x04, 0x04, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x44, 0x00, 0x4c, 0x00,
};

// The named properties of Outlook's new map, in id order from 0x8000.
struct NewStoreName {
    // The property set the name belongs to; the same number or string in another set is another
    // property.
    ltp::Guid set;
    std::uint32_t lid;  // 0: a string name
    // Null for a numeric name. writeNameToIdMap() chooses by this pointer, not by lid.
    const char* string;
};

// The set of "IsMentioned" ({41F28F13-83F4-4114-A584-EEDB5A6B0BFF}).
constexpr ltp::Guid kMentionsSet = ltp::Guid::fromFields(0x41F28F13, 0x83F4, 0x4114,
                                                         {0xA5, 0x84, 0xEE, 0xDB, 0x5A, 0x6B, 0x0B, 0xFF});

// The position fixes the property id: entry n gets 0x8000 + n, and the 35 entries take 0x8000 to
// 0x8022. "Keywords" is entry 19, so 0x8013, which kTopContentsColumns lists as 0x8013101F.
// Inserting, removing or moving an entry shifts the ids after it, and those columns would then
// name other properties.
const NewStoreName kNewStoreNames[] = {
    {ltp::PSETID_Appointment, 0x8205, nullptr},
    {ltp::PSETID_Appointment, 0x8223, nullptr},
    {ltp::PSETID_Appointment, 0x8231, nullptr},
    {ltp::PSETID_Appointment, 0x8216, nullptr},
    {ltp::PSETID_Appointment, 0x820D, nullptr},
    {ltp::PSETID_Appointment, 0x820E, nullptr},
    {ltp::PSETID_Appointment, 0x8235, nullptr},
    {ltp::PSETID_Appointment, 0x8236, nullptr},
    {ltp::PSETID_Appointment, 0x8233, nullptr},
    {ltp::PS_INTERNET_HEADERS, 0, "content-class"},
    {ltp::PS_PUBLIC_STRINGS, 0, "DRMLicense"},
    {ltp::PS_INTERNET_HEADERS, 0, "x-cr-hashedpuzzle"},
    {ltp::PS_INTERNET_HEADERS, 0, "x-cr-puzzleid"},
    {ltp::PSETID_Common, 0x8580, nullptr},
    {ltp::PSETID_Common, 0x8581, nullptr},
    {ltp::PS_PUBLIC_STRINGS, 0, "urn:schemas-microsoft-com:office:outlook#storetypeprivate"},
    {ltp::PSETID_Common, 0x8510, nullptr},
    {ltp::PSETID_Common, 0x8578, nullptr},
    {kMentionsSet, 0, "IsMentioned"},
    {ltp::PS_PUBLIC_STRINGS, 0, "Keywords"},
    {ltp::PSETID_Sharing, 0x8F05, nullptr},
    {ltp::PSETID_Common, 0x8514, nullptr},
    {ltp::PSETID_Sharing, 0x8F07, nullptr},
    {ltp::PSETID_Common, 0x8503, nullptr},
    {ltp::PSETID_Common, 0x85A8, nullptr},
    {ltp::PSETID_Common, 0x8502, nullptr},
    {ltp::PSETID_Task, 0x8104, nullptr},
    {ltp::PSETID_Task, 0x8105, nullptr},
    {ltp::PSETID_Task, 0x811C, nullptr},
    {ltp::PS_INTERNET_HEADERS, 0, "x-ms-exchange-organization-authdomain"},
    {ltp::PS_PUBLIC_STRINGS, 0, "DoNotForward"},
    {ltp::PSETID_Common, 0x8570, nullptr},
    {ltp::PSETID_Task, 0x8101, nullptr},
    {ltp::PSETID_Common, 0x85E0, nullptr},
    {ltp::PSETID_Common, 0x8552, nullptr},
};

// Each value has the property id in its upper 16 bits and the type in the lower 16: 0x3001001F is
// id 0x3001 with type 0x001F, a Unicode string. N comes from the array, so a column list can grow
// without a count to keep up.
template <std::size_t N>
std::vector<PropertyTag> tags(const std::uint32_t (&values)[N])
{
    std::vector<PropertyTag> out;
    out.reserve(N);
    for (std::uint32_t v : values)
        out.push_back(PropertyTag::fromValue(v));
    return out;
}

// For nodes whose bytes are complete already. Tables and property contexts come from their
// builders' build() instead.
NodeContent rawNode(ByteSpan bytes)
{
    return NodeContent::fromStream(bytes);
}

// Takes the length from the array type, so it accepts a real array but not a pointer. The span
// only views the bytes; the arrays passed here are constants that last as long as the program.
template <std::size_t N>
ByteSpan spanOf(const std::uint8_t (&bytes)[N])
{
    return {reinterpret_cast<const std::byte*>(bytes), N};
}

// Does one run over a fresh transaction. It keeps no record of what it has put, so each method
// must be called in the way write() does for the set of nodes to be complete.
class NewStoreWriter {
public:
    // Keeps references to both arguments, so they must outlive the writer; writeNewStore() uses it
    // as a temporary within one call.
    NewStoreWriter(ndb::WriteTransaction& tx, const StoreIdentity& id) : m_tx(tx), m_id(id) {}

    // Row versions are drawn from the transaction while the tables are built, so changing the
    // order of the steps changes the numbers the rows get.
    void write()
    {
        writeMessageStore();
        writeNameToIdMap();
        writeRootFolder();
        // These nodes must exist even without content. Among them are the search management queue
        // 0x1E1 and the search domain object 0x261; the empty domain is why a new store has no
        // folder to queue search updates for.
        for (std::uint32_t empty : {0x1E1u, 0x261u, 0xE41u, 0xEC1u, 0xF21u})
            put(NodeId{empty}, NodeId{}, NodeContent{});
        // The search activity list names the active search folders.
        ByteWriter activity;
        // One entry is enough, as the spam search folder is the only search folder written here.
        activity.u32(kSpamSearchFolder.value);
        put(NID_SEARCH_ACTIVITY_LIST, NodeId{}, rawNode(activity.data()));
        writeTemplates();
        put(NodeId{0xC01}, NodeId{}, rawNode(spanOf(kNode0C01)));
        put(NodeId{0xE01}, NodeId{}, rawNode(spanOf(kNode0E01)));
        put(NodeId{0xEE1}, NodeId{}, rawNode(spanOf(kNode0EE1)));
        put(NodeId{0xF01}, NodeId{}, rawNode(spanOf(kNode0F01)));
        writeSpamSearchFolder();
        // The true says that the folder has subfolders, so writeFolder() leaves out its hierarchy
        // table. The last step of write() puts that table with the Deleted Items row.
        writeFolder(kTopOfPersonalFolders, NID_ROOT_FOLDER, u"Top of Outlook data file", nullptr, true,
                    tags(kTopHierarchyColumns), tags(kTopContentsColumns), tags(kAssocContentsColumns));
        writeFolder(kSearchRoot, NID_ROOT_FOLDER, u"Search Root", nullptr, false, tags(kSearchRootHierarchyColumns),
                    tags(kContentsColumns), tags(kAssocContentsColumns));
        writeFolder(kDeletedItems, kTopOfPersonalFolders, u"Deleted Items", u"Deleted Items folder", false,
                    tags(kHierarchyColumns), tags(kContentsColumns), tags(kAssocContentsColumns));
        // The comment is an empty string here and not nullptr, so the property is written with an
        // empty value; the two folders given nullptr have no comment property at all.
        writeFolder(kCommonViews, NID_ROOT_FOLDER, u"IPM_COMMON_VIEWS", u"", false, tags(kHierarchyColumns),
                    tags(kContentsColumns), tags(kCommonViewsAssocContentsColumns));
        // 0x0D is the hierarchy table type. The table uses the wider column set of the top folder,
        // not that of the template.
        writeHierarchy(NodeId{(kTopOfPersonalFolders.value & ~0x1Fu) | 0x0D}, tags(kTopHierarchyColumns),
                       {{kDeletedItems, u"Deleted Items", false}});
    }

private:
    // One row of a hierarchy table. It repeats what the folder's own properties say, and nothing
    // compares the two, so a change to a folder's name has to be made in both places.
    struct Child {
        NodeId nid;
        std::u16string name;
        // Must equal the flag given to folderProperties() for the same folder.
        bool hasSubfolders;
    };

    void put(NodeId nid, NodeId parent, const NodeContent& content) { m_tx.putNode(nid, parent, content); }

    // Replaces the five type bits and keeps the rest, which ties a table to its folder. With the
    // contents table type 0x0E the root folder 0x122 gives 0x12E.
    static NodeId tableOf(NodeId folder, ndb::NodeType type)
    {
        return NodeId{(folder.value & ~0x1Fu) | static_cast<std::uint32_t>(type)};
    }

    void writeMessageStore()
    {
        ltp::PropertyContextBuilder pc;
        // Two 32-bit ones around the 16-byte replica GUID, 24 bytes in all.
        ByteWriter history;
        history.u32(1);
        history.bytes(m_id.replicaGuid.bytes);
        history.u32(1);
        pc.set(mapi::PidTagReplVersionhistory, PropertyValue::binary(history.data()));
        pc.set(mapi::PidTagReplFlags, PropertyValue::integer32(0));
        // The four entry ids below are made with this same key. An entry id carries the key of the
        // store it belongs to, so a different one would no longer point into this store.
        pc.set(mapi::PidTagRecordKey, PropertyValue::binary(m_id.recordKey.bytes));
        pc.set(mapi::PidTagDisplayName, PropertyValue::string(m_id.displayName));
        // 0xC9 is 0x01 + 0x08 + 0x40 + 0x80, one bit for each of the four folders whose entry ids
        // follow. A bit and its entry id have to be added or removed together.
        pc.set(mapi::PidTagValidFolderMask, PropertyValue::integer32(kNewStoreValidFolders));
        // Store::load() finds the subtree and the wastebasket again through this entry id and the
        // next one.
        pc.set(mapi::PidTagIpmSubtreeEntryId, PropertyValue::binary(entryIdOf(m_id.recordKey, kTopOfPersonalFolders)));
        pc.set(mapi::PidTagIpmWastebasketEntryId, PropertyValue::binary(entryIdOf(m_id.recordKey, kDeletedItems)));
        pc.set(mapi::PidTagIpmCommonViewsEntryId, PropertyValue::binary(entryIdOf(m_id.recordKey, kCommonViews)));
        pc.set(mapi::PidTagIpmFinderEntryId, PropertyValue::binary(entryIdOf(m_id.recordKey, kSearchRoot)));
        pc.set(kStoreFlag6633, PropertyValue::boolean(true));
        pc.set(kStoreValue66FA, PropertyValue::integer32(0xE0011));
        pc.set(kStoreValue66FC, PropertyValue::integer32(0x18B2B3));
        // Zero stands for no password, and Store::passwordProtected() returns false for it.
        pc.set(mapi::PidTagPstPassword, PropertyValue::integer32(0));
        put(NID_MESSAGE_STORE, NodeId{}, pc.build());
    }

    void writeNameToIdMap()
    {
        ltp::NameIdMap map;
        // Names are added in table order because the map numbers them as they come.
        for (const NewStoreName& n : kNewStoreNames) {
            if (n.string) {
                std::u16string name;
                // Widens one byte to one UTF-16 unit, which is right for ASCII only. A name with
                // other characters would need a real conversion.
                for (const char* c = n.string; *c; ++c)
                    name += static_cast<char16_t>(*c);
                map.add(ltp::PropertyName::named(n.set, name));
            } else {
                map.add(ltp::PropertyName::numeric(n.set, n.lid));
            }
        }
        put(NID_NAME_TO_ID_MAP, NodeId{}, map.build());
    }

    // A null comment leaves the property out, while an empty one is stored as an empty string. The
    // counts start at 0 because no messages are written into a new store.
    NodeContent folderProperties(const std::u16string& name, const char16_t* comment, bool hasSubfolders)
    {
        ltp::PropertyContextBuilder pc;
        pc.set(mapi::PidTagDisplayName, PropertyValue::string(name));
        if (comment)
            pc.set(mapi::PidTagComment, PropertyValue::string(comment));
        pc.set(mapi::PidTagContentCount, PropertyValue::integer32(0));
        pc.set(mapi::PidTagContentUnreadCount, PropertyValue::integer32(0));
        pc.set(mapi::PidTagSubfolders, PropertyValue::boolean(hasSubfolders));
        return pc.build();
    }

    // The cells set here are those Store::commit() later refreshes from a folder's properties,
    // apart from the container class, which these folders do not have. Other columns stay unset in
    // the row.
    void writeHierarchy(NodeId table, const std::vector<PropertyTag>& columns, const std::vector<Child>& children)
    {
        ltp::TableContextBuilder tc(columns);
        for (const Child& c : children) {
            // The row id is the child's node id; Store::childFolders() reads the children back
            // from it.
            tc.addRow(c.nid.value);
            tc.setCell(c.nid.value, mapi::PidTagDisplayName, PropertyValue::string(c.name));
            tc.setCell(c.nid.value, mapi::PidTagContentCount, PropertyValue::integer32(0));
            tc.setCell(c.nid.value, mapi::PidTagContentUnreadCount, PropertyValue::integer32(0));
            tc.setCell(c.nid.value, mapi::PidTagSubfolders, PropertyValue::boolean(c.hasSubfolders));
            // Every row draws a new number from the transaction, as Store::addFolder() does for
            // the rows it adds later.
            tc.setCell(c.nid.value, mapi::PidTagLtpRowVer,
                       PropertyValue::integer32(static_cast<std::int32_t>(m_tx.nextUnique())));
        }
        put(table, NodeId{}, tc.build());
    }

    // A table without rows still stores its columns, and they matter later: Store::addMessage()
    // copies just those message properties for which the folder's contents table has a column.
    void emptyTable(NodeId nid, const std::vector<PropertyTag>& columns)
    {
        ltp::TableContextBuilder tc(columns);
        put(nid, NodeId{}, tc.build());
    }

    void writeRootFolder()
    {
        // The root folder is given as its own parent, which is why Store::commit() has to skip it
        // when it refreshes parent rows.
        put(NID_ROOT_FOLDER, NID_ROOT_FOLDER, folderProperties(u"", nullptr, true));
        // Lists the four folders that have the root as their parent. Deleted Items is not among
        // them, as it lies under the top folder.
        writeHierarchy(tableOf(NID_ROOT_FOLDER, ndb::NodeType::HierarchyTable), tags(kHierarchyColumns),
                       {{kTopOfPersonalFolders, u"Top of Outlook data file", true},
                        {kSearchRoot, u"Search Root", false},
                        {kSpamSearchFolder, u"SPAM Search Folder 2", false},
                        {kCommonViews, u"IPM_COMMON_VIEWS", false}});
        emptyTable(tableOf(NID_ROOT_FOLDER, ndb::NodeType::ContentsTable), tags(kContentsColumns));
        emptyTable(tableOf(NID_ROOT_FOLDER, ndb::NodeType::AssocContentsTable), tags(kRootAssocContentsColumns));
    }

    // Most tables here have no rows and serve as patterns for tables made later. The
    // receive-folder table is the exception, with one row.
    void writeTemplates()
    {
        emptyTable(NID_HIERARCHY_TABLE_TEMPLATE, tags(kHierarchyColumns));
        emptyTable(NID_CONTENTS_TABLE_TEMPLATE, tags(kContentsColumns));
        emptyTable(NID_ASSOC_CONTENTS_TABLE_TEMPLATE, tags(kAssocContentsColumns));
        emptyTable(NID_SEARCH_CONTENTS_TABLE_TEMPLATE, tags(kSearchContentsColumns));

        // The receive folder of every message class is the root folder.
        ltp::TableContextBuilder receive(tags(kReceiveFolderColumns));
        // The row id is simply 1, since this row stands for no folder node; the folder is named in
        // a cell instead.
        receive.addRow(1);
        receive.setCell(1, mapi::PidTagMessageClass, PropertyValue::string(u""));
        // The column is a signed 32-bit integer, hence the cast; the bits of the node id are
        // unchanged.
        receive.setCell(1, kReceiveFolderNid,
                        PropertyValue::integer32(static_cast<std::int32_t>(NID_ROOT_FOLDER.value)));
        receive.setCell(1, mapi::PidTagLtpRowVer,
                        PropertyValue::integer32(static_cast<std::int32_t>(m_tx.nextUnique())));
        put(NodeId{0x62B}, NodeId{}, receive.build());

        emptyTable(NodeId{0x64C}, tags(kOutgoingQueueColumns));
        // Uses the array behind attachmentTableColumns(), and the next line the one behind
        // recipientTableColumns(), so the templates and the tables of later messages have the same
        // columns.
        emptyTable(NID_ATTACHMENT_TABLE, tags(kAttachmentColumns));
        emptyTable(NID_RECIPIENT_TABLE, tags(kRecipientColumns));
        emptyTable(NodeId{0x6B6}, tags(kTemplate6B6Columns));
        emptyTable(NodeId{0x6D7}, tags(kTemplate6D7Columns));
        emptyTable(NodeId{0x6F8}, tags(kTemplate6F8Columns));
    }

    // A search folder has other companion nodes than a normal one: an update queue, a criteria
    // object and a search contents table. It therefore does not go through writeFolder(), which
    // would give it hierarchy, contents and associated-contents tables.
    void writeSpamSearchFolder()
    {
        // The name is repeated in the root's hierarchy row and must match it.
        put(kSpamSearchFolder, NID_ROOT_FOLDER, folderProperties(u"SPAM Search Folder 2", nullptr, false));
        // This queue belongs to the one folder and starts empty; the store-wide queue is node
        // 0x1E1.
        put(tableOf(kSpamSearchFolder, ndb::NodeType::SearchUpdateQueue), NodeId{}, NodeContent{});
        ltp::PropertyContextBuilder criteria;
        criteria.set(kSearchCriteria660B, PropertyValue::integer32(0));
        put(tableOf(kSpamSearchFolder, ndb::NodeType::SearchCriteriaObject), NodeId{}, criteria.build());
        emptyTable(tableOf(kSpamSearchFolder, ndb::NodeType::SearchContentsTable), tags(kSearchContentsColumns));
    }

    // Puts a normal folder's node and its tables, all under ids derived from nid. The row in the
    // parent's hierarchy table is not written here; the caller has to see to it.
    void writeFolder(NodeId nid, NodeId parent, const std::u16string& name, const char16_t* comment, bool hasSubfolders,
                     const std::vector<PropertyTag>& hierarchy, const std::vector<PropertyTag>& contents,
                     const std::vector<PropertyTag>& assoc)
    {
        put(nid, parent, folderProperties(name, comment, hasSubfolders));
        // With subfolders the hierarchy table needs rows that are not known here, so the caller
        // must put it. Without that the folder would have no hierarchy table, and
        // Store::childFolders() reads one for every stored folder.
        if (!hasSubfolders)
            emptyTable(tableOf(nid, ndb::NodeType::HierarchyTable), hierarchy);
        emptyTable(tableOf(nid, ndb::NodeType::ContentsTable), contents);
        emptyTable(tableOf(nid, ndb::NodeType::AssocContentsTable), assoc);
    }

    ndb::WriteTransaction& m_tx;
    const StoreIdentity& m_id;
};

// Fills the 16 bytes from two 64-bit draws and then overwrites six bits. The version sits in byte
// 7 and not 6 because the GUID's third field is stored low byte first: 0xAB there becomes 0x4B.
ltp::Guid randomGuid()
{
    // Seeded once for each thread, so threads do not share the generator's state and need no lock
    // around it.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    ltp::Guid g;
    // Steps by 8 and writes 8 bytes each time, which fits because the GUID's size is a multiple of
    // 8.
    for (std::size_t i = 0; i < g.bytes.size(); i += 8) {
        std::uint64_t v = rng();
        for (std::size_t k = 0; k < 8; ++k)
            g.bytes[i + k] = static_cast<std::byte>((v >> (8 * k)) & 0xFF);
    }
    // RFC 4122 version 4, variant 1.
    g.bytes[7] = (g.bytes[7] & std::byte{0x0F}) | std::byte{0x40};
    // Keeps the low six bits and sets the top two to 10, so 0xFF becomes 0xBF and 0x00 becomes
    // 0x80.
    g.bytes[8] = (g.bytes[8] & std::byte{0x3F}) | std::byte{0x80};
    return g;
}

}  // namespace

// Draws two separate GUIDs, so the record key and the replica GUID of a store are independent. A
// new record key for each store keeps its entry ids apart from those of other stores.
StoreIdentity StoreIdentity::fresh(std::u16string displayName)
{
    return {std::move(displayName), randomGuid(), randomGuid()};
}

// Only puts nodes into the transaction; nothing is durable until the caller commits, as
// Store::createInEmptyFile() does. The identity is not needed after the call.
void writeNewStore(ndb::WriteTransaction& tx, const StoreIdentity& identity)
{
    NewStoreWriter(tx, identity).write();
}

// Built at the first call and then shared, so adding many folders does not convert the array each
// time. The reference stays valid until the program ends. The other accessors work the same way.
const std::vector<ltp::PropertyTag>& hierarchyTableColumns()
{
    static const auto columns = tags(kHierarchyColumns);
    return columns;
}

// Store::addFolder() gives these columns to a new folder's contents table, so they decide which
// message properties its rows can hold.
const std::vector<ltp::PropertyTag>& contentsTableColumns()
{
    static const auto columns = tags(kContentsColumns);
    return columns;
}

// The same columns as the associated-contents template; the root folder and the common views have
// wider sets of their own.
const std::vector<ltp::PropertyTag>& assocContentsTableColumns()
{
    static const auto columns = tags(kAssocContentsColumns);
    return columns;
}

// Changing the array behind this also changes the recipient table template of new stores, but not
// the one in stores that exist already.
const std::vector<ltp::PropertyTag>& recipientTableColumns()
{
    static const auto columns = tags(kRecipientColumns);
    return columns;
}

// Shares its array with the attachment table template, as the recipient columns do with theirs.
const std::vector<ltp::PropertyTag>& attachmentTableColumns()
{
    static const auto columns = tags(kAttachmentColumns);
    return columns;
}

}  // namespace pst::messaging
