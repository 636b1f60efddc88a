/*
 * Creates, opens and edits a PST message store through one write transaction. Reads take a
 * folder's pending state first and fall back to its stored nodes, while edits first pull the
 * folder into m_folders as builders and change only those. commit() turns the builders back into
 * nodes, adds the name map and the search descriptors, and commits the transaction. A look-up by
 * name goes through an index per parent, which adding a folder extends and renaming one drops.
 * load() has to run before a Store is handed out, because the special folders, the name map and
 * the search domain come from it.
 */
#include "platform/pst/messaging/store.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/messaging/message_writer.h"
#include "platform/pst/messaging/store_template.h"

#include <algorithm>

namespace pst::messaging {

namespace {

using ltp::PropertyTag;
using ltp::PropertyValue;
using ndb::NodeId;
using ndb::NodeType;

// A folder and its tables share the upper 27 bits of the node id; the low five hold the type. For
// the root folder 0x122 and the hierarchy type 0x0D this gives 0x120 | 0x0D = 0x12D.
NodeId tableOf(NodeId folder, NodeType type)
{
    return NodeId{(folder.value & ~0x1Fu) | static_cast<std::uint32_t>(type)};
}

// Folds A to Z and returns every other code unit as it is, so the result does not depend on the
// locale.
char16_t foldCase(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Index keys and looked-up names must both pass through here, or equal names would not meet in the
// hash map.
std::u16string folded(std::u16string name)
{
    std::transform(name.begin(), name.end(), name.begin(), foldCase);
    return name;
}

// The node id at the end of a PST entry id (flags, provider UID, NID).
std::optional<NodeId> nodeOfEntryId(const Bytes& entryId)
{
    // 4 bytes of flags and 16 of provider UID put the node id at offset 20 and make the length 24.
    // Any other length gives nullopt, so the load below never reads past the end.
    if (entryId.size() != 24)
        return std::nullopt;
    return NodeId{loadU32(entryId.data() + 20)};
}

}  // namespace

// A folder touched since the last commit: its properties and tables as
// builders, written back at commit.
struct Store::FolderState {
    // Taken from the folder's node entry, or from the caller for a new folder. commit() uses it to
    // find the hierarchy table that holds this folder's row, and writes it back with the node.
    NodeId parent;
    // The source for the folder's row in its parent's table: commit() copies from here to the row,
    // never the other way.
    ltp::PropertyContextBuilder properties;
    // Empty until something needs the table. commit() then leaves the stored node as it is, so a
    // rename does not load or rewrite the folder's own tables.
    std::optional<ltp::TableContextBuilder> hierarchy;
    std::optional<ltp::TableContextBuilder> contents;
    // The stored hierarchy table lacks these until commit(), so childFolders() and
    // childrenByName() append them to the rows they read.
    std::vector<NodeId> newChildren;  // added since the last commit, in order
    // While this is set the folder has no stored hierarchy table, and readers must not try to read
    // one.
    bool isNew = false;               // not yet committed
    bool changed = false;             // since the last commit
};

// Reads nothing; the factories call load() afterwards. The transaction was made from *file, and
// moving the unique_ptr leaves that object at its address. m_file is declared before m_tx, so the
// transaction is destroyed first.
Store::Store(std::unique_ptr<ndb::File> file, std::unique_ptr<ndb::WriteTransaction> tx)
    : m_file(std::move(file)), m_tx(std::move(tx))
{
}

// Defined here because destroying m_folders needs the complete FolderState. It does not commit:
// changes made since the last commit() are dropped.
Store::~Store() = default;

std::unique_ptr<Store> Store::create(const std::filesystem::path& path, const std::u16string& displayName)
{
    if (std::filesystem::exists(path))
        throw Error::invalid("a file exists at " + path.string());
    return createInEmptyFile(path, displayName);
}

std::unique_ptr<Store> Store::createInEmptyFile(const std::filesystem::path& path, const std::u16string& displayName)
{
    std::error_code ec;
    // For a path with no file, file_size sets ec and the check passes, which create() relies on.
    // Only a size that was read and is not zero is refused.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size != 0)
        throw Error::invalid("the file at " + path.string() + " is not empty");
    auto file = std::make_unique<ndb::DiskFile>(path, ndb::DiskFile::Mode::Create);
    auto tx = ndb::WriteTransaction::create(*file);
    writeNewStore(*tx, StoreIdentity::fresh(displayName));
    // The initial nodes are committed before load() reads them, so a new store gets its members
    // the same way as one that open() reads.
    tx->commit();
    std::unique_ptr<Store> store(new Store(std::move(file), std::move(tx)));
    store->load();
    return store;
}

std::unique_ptr<Store> Store::open(const std::filesystem::path& path)
{
    auto file = std::make_unique<ndb::DiskFile>(path, ndb::DiskFile::Mode::ReadWrite);
    auto tx = ndb::WriteTransaction::open(*file);
    std::unique_ptr<Store> store(new Store(std::move(file), std::move(tx)));
    store->load();
    return store;
}

// The returned function captures this, so it must not outlive the Store. The builders that hold it
// live in m_folders or in a single call.
ltp::SubnodeIdSource Store::subnodeIds()
{
    // Tables of large folders outgrow their heap; their row matrix and big
    // cells then go into subnodes, whose ids count against the header's.
    return [this] { return m_tx->newNodeId(NodeType::Ltp).value; };
}

ndb::NodeContent Store::readNode(NodeId nid) const
{
    return m_tx->readNode(nid);
}

void Store::load()
{
    const ndb::NodeContent storeNode = readNode(NID_MESSAGE_STORE);
    ltp::PropertyContext store(storeNode);
    // A key of another length is not copied, as the target holds exactly 16 bytes; m_recordKey
    // then keeps its initial value.
    if (auto key = store.find(mapi::PidTagRecordKey); key && key->data().size() == 16)
        std::copy(key->data().begin(), key->data().end(), m_recordKey.bytes.begin());
    // Gives nullopt when the property is absent, the entry id has the wrong length, the id is not
    // of a normal folder, or the store has no such node. A stale entry id therefore never becomes
    // a folder id that callers would use.
    auto folderNamed = [&](PropertyTag entryIdTag) -> std::optional<NodeId> {
        auto entryId = store.find(entryIdTag);
        if (!entryId)
            return std::nullopt;
        auto nid = nodeOfEntryId(entryId->data());
        if (!nid || nid->type() != NodeType::NormalFolder || !m_tx->findNode(*nid))
            return std::nullopt;
        return nid;
    };
    // The subtree has a fixed fallback because ipmSubtree() must always return an id; the
    // wastebasket stays empty instead.
    m_ipmSubtree = folderNamed(mapi::PidTagIpmSubtreeEntryId).value_or(kTopOfPersonalFolders);
    m_wastebasket = folderNamed(mapi::PidTagIpmWastebasketEntryId);
    const ndb::NodeContent mapNode = readNode(NID_NAME_TO_ID_MAP);
    m_names = ltp::NameIdMap(ltp::PropertyContext(mapNode));
    // commit() compares the map's size with this to decide whether the map has to be written
    // again.
    m_committedNames = m_names.size();
    m_searchUpdates.load(*m_tx);
}

// Rebuilds the whole property context with one value replaced, so the other store properties are
// carried over. The node goes straight into the transaction and not through m_folders.
void Store::setDisplayName(const std::u16string& name)
{
    const ndb::NodeContent node = readNode(NID_MESSAGE_STORE);
    auto pc = ltp::PropertyContextBuilder::from(ltp::PropertyContext(node), subnodeIds());
    pc.set(mapi::PidTagDisplayName, PropertyValue::string(name));
    m_tx->putNode(NID_MESSAGE_STORE, NodeId{}, pc.build());
}

bool Store::passwordProtected() const
{
    const ndb::NodeContent node = readNode(NID_MESSAGE_STORE);
    auto crc = ltp::PropertyContext(node).find(mapi::PidTagPstPassword);
    // An absent property, one of another type and a zero value all mean no password. The type is
    // tested before asInteger32() reads the value. A new store carries the property with value 0.
    return crc && crc->type() == mapi::PidTagPstPassword.type && crc->asInteger32() != 0;
}

// Marks the folder as changed on every call, so use it only on the way to an edit; readers look in
// m_folders directly. The reference survives later insertions, since the map owns each state
// through a unique_ptr, and ends when commit() drops the folder.
Store::FolderState& Store::folderState(NodeId folder)
{
    auto it = m_folders.find(folder.value);
    if (it != m_folders.end()) {
        it->second->changed = true;
        return *it->second;
    }
    auto entry = m_tx->findNode(folder);
    // The type test also refuses nodes that exist but are not normal folders, such as search
    // folders.
    if (!entry || folder.type() != NodeType::NormalFolder)
        throw Error::notFound("folder " + hex(folder.value) + " is not in the store");
    const ndb::NodeContent node = readNode(folder);
    auto state = std::make_unique<FolderState>();
    state->parent = entry->parent;
    state->properties = ltp::PropertyContextBuilder::from(ltp::PropertyContext(node), subnodeIds());
    state->changed = true;
    return *m_folders.emplace(folder.value, std::move(state)).first->second;
}

// Loads the table at the first call and then returns the same builder, so rows added earlier in
// the interval are kept. Through folderState() it also marks the folder as changed, which gets the
// table written.
ltp::TableContextBuilder& Store::hierarchyOf(NodeId folder)
{
    FolderState& state = folderState(folder);
    if (!state.hierarchy) {
        const ndb::NodeContent node = readNode(tableOf(folder, NodeType::HierarchyTable));
        state.hierarchy = ltp::TableContextBuilder::from(ltp::TableContext(node), subnodeIds());
    }
    return *state.hierarchy;
}

// Lists the committed rows first, then the folders added since, in the order they were added. Rows
// are not filtered by type, unlike in childrenByName(), so a search folder can be among them.
std::vector<NodeId> Store::childFolders(NodeId folder) const
{
    std::vector<NodeId> children;
    auto pending = m_folders.find(folder.value);
    if (pending == m_folders.end() || !pending->second->isNew) {
        const ndb::NodeContent node = readNode(tableOf(folder, NodeType::HierarchyTable));
        ltp::TableContext table(node);
        for (std::size_t r = 0; r < table.rowCount(); ++r)
            children.push_back(NodeId{table.rowId(r)});
    }
    if (pending != m_folders.end())
        children.insert(children.end(), pending->second->newChildren.begin(), pending->second->newChildren.end());
    return children;
}

// The pending properties win over the stored node, so a rename shows before it is committed. A
// folder without a name gives an empty string.
std::u16string Store::folderName(NodeId folder) const
{
    auto pending = m_folders.find(folder.value);
    if (pending != m_folders.end()) {
        const PropertyValue* name = pending->second->properties.find(mapi::PidTagDisplayName.id);
        return name ? name->asString() : std::u16string();
    }
    const ndb::NodeContent node = readNode(folder);
    auto name = ltp::PropertyContext(node).find(mapi::PidTagDisplayName);
    return name ? name->asString() : std::u16string();
}

const Store::ChildrenByName& Store::childrenByName(NodeId parent) const
{
    if (auto it = m_childrenByName.find(parent.value); it != m_childrenByName.end())
        return it->second;
    // The committed children's names from the parent's hierarchy table (one
    // node read, not one per child); a row without its name cell, a child
    // changed since the last commit (renamed) and each one added since, by
    // the folder's own.
    ChildrenByName children;
    // emplace keeps the entry that is already there: of "Inbox" and "INBOX" under one parent, the
    // one listed first is found.
    auto note = [&](NodeId child, const std::u16string& name) {
        if (child.type() == NodeType::NormalFolder)
            children.emplace(folded(name), child);
    };
    auto pending = m_folders.find(parent.value);
    if (pending == m_folders.end() || !pending->second->isNew) {
        const ndb::NodeContent node = readNode(tableOf(parent, NodeType::HierarchyTable));
        ltp::TableContext table(node);
        const ltp::ColumnDescriptor* nameColumn = table.column(mapi::PidTagDisplayName);
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            const NodeId child{table.rowId(r)};
            std::optional<PropertyValue> name = nameColumn && !m_folders.count(child.value) ? table.cell(r, *nameColumn)
                                                                                            : std::nullopt;
            note(child, name ? name->asString() : folderName(child));
        }
    }
    if (pending != m_folders.end())
        for (NodeId child : pending->second->newChildren)
            note(child, folderName(child));
    return m_childrenByName.emplace(parent.value, std::move(children)).first->second;
}

// Returns a copy of the id, because a later rename erases the index that the iterator points into.
std::optional<NodeId> Store::findChildFolder(NodeId parent, const std::u16string& name) const
{
    const ChildrenByName& children = childrenByName(parent);
    auto it = children.find(folded(name));
    if (it == children.end())
        return std::nullopt;
    return it->second;
}

// Changes only the folder's own properties; commit() carries the name to the parent's row. Until
// then childrenByName() takes the name from the pending state. An unknown folder throws before
// anything is changed.
void Store::renameFolder(NodeId folder, const std::u16string& name)
{
    FolderState& state = folderState(folder);
    state.properties.set(mapi::PidTagDisplayName, PropertyValue::string(name));
    // Made again at the next look-up, as rarely as folders are renamed.
    m_childrenByName.erase(state.parent.value);
}

NodeId Store::addFolder(NodeId parent, const std::u16string& name, const std::u16string& containerClass)
{
    // Comes first so that an unknown parent throws before a node id is taken. The reference stays
    // valid when the new folder is inserted into m_folders below. Names are not compared with the
    // siblings, so a second folder of the same name can be added.
    ltp::TableContextBuilder& siblings = hierarchyOf(parent);
    const NodeId nid = m_tx->newNodeId(NodeType::NormalFolder);

    auto state = std::make_unique<FolderState>();
    state->parent = parent;
    state->isNew = true;
    state->changed = true;
    state->properties.set(mapi::PidTagDisplayName, PropertyValue::string(name));
    state->properties.set(mapi::PidTagContentCount, PropertyValue::integer32(0));
    state->properties.set(mapi::PidTagContentUnreadCount, PropertyValue::integer32(0));
    state->properties.set(mapi::PidTagSubfolders, PropertyValue::boolean(false));
    if (!containerClass.empty())
        state->properties.set(mapi::PidTagContainerClass, PropertyValue::string(containerClass));
    // Both tables start as empty builders, so that hierarchyOf() and addMessage() find them here
    // and do not try to read nodes that are not yet written.
    state->hierarchy.emplace(hierarchyTableColumns(), subnodeIds());
    state->contents.emplace(contentsTableColumns(), subnodeIds());
    m_folders.emplace(nid.value, std::move(state));
    // Written at once because FolderState holds no builder for this table and commit() does not
    // write it.
    m_tx->putNode(tableOf(nid, NodeType::AssocContentsTable), NodeId{},
                  ltp::TableContextBuilder(assocContentsTableColumns()).build());

    // The row gets just its id and version here. The new folder is marked as changed, so commit()
    // fills in its name, counts and subfolder flag from its properties.
    siblings.addRow(nid.value);
    siblings.setCell(nid.value, mapi::PidTagLtpRowVer,
                     PropertyValue::integer32(static_cast<std::int32_t>(m_tx->nextUnique())));
    FolderState& parentState = folderState(parent);
    parentState.properties.set(mapi::PidTagSubfolders, PropertyValue::boolean(true));
    parentState.newChildren.push_back(nid);
    // Extends an index that exists already. If there is none, the next look-up builds it and finds
    // the folder through newChildren.
    if (auto index = m_childrenByName.find(parent.value); index != m_childrenByName.end())
        index->second.emplace(folded(name), nid);
    m_searchUpdates.folderAdded(parent, nid);
    return nid;
}

NodeId Store::addMessage(NodeId folder, const MessageDraft& draft)
{
    FolderState& state = folderState(folder);
    // The first message added to a loaded folder reads its table; later ones reuse the builder for
    // as long as the folder stays in m_folders.
    if (!state.contents) {
        const ndb::NodeContent node = readNode(tableOf(folder, NodeType::ContentsTable));
        state.contents = ltp::TableContextBuilder::from(ltp::TableContext(node), subnodeIds());
    }
    MessageWriter writer(*m_tx, m_names);
    BuiltMessage message;
    try {
        // The message is built before an id is taken or a row added, so a draft that fails leaves
        // no row and no raised count behind.
        message = writer.build(draft);
    } catch (...) {
        writer.abandon();
        throw;
    }
    const NodeId nid = m_tx->newNodeId(NodeType::NormalMessage);
    m_tx->putNode(nid, folder, message.content);

    ltp::TableContextBuilder& contents = *state.contents;
    contents.addRow(nid.value);
    // Stays 0 when the message has no flags value, and the message then counts as unread.
    std::int32_t flags = 0;
    // The writer gives the values by id, each id once, but for drafts that
    // set an id twice: then the row takes the first value of each tag.
    const auto& values = message.properties;
    // Looks for a neighbouring pair that does not rise. The ids 0x0037, 0x0E07, 0x0E08 pass and
    // allow a binary search; 0x0037, 0x0E07, 0x0E07 do not, and each column is then searched from
    // the start.
    const bool byId = std::adjacent_find(values.begin(), values.end(), [](const auto& a, const auto& b) {
                          return a.first.id >= b.first.id;
                      }) == values.end();
    for (const auto& column : contents.columns()) {
        auto it = byId ? std::lower_bound(values.begin(), values.end(), column.tag.id,
                                          [](const auto& e, ltp::PropertyId id) { return e.first.id < id; })
                       : std::find_if(values.begin(), values.end(),
                                      [&](const auto& e) { return e.first == column.tag; });
        // lower_bound stops at the first id that is not smaller, which may be another property or
        // the same id with another type. Neither belongs in the column, so its cell stays unset.
        if (it == values.end() || it->first != column.tag)
            continue;
        contents.setCell(nid.value, column.tag, it->second);
        if (column.tag == mapi::PidTagMessageFlags)
            flags = it->second.asInteger32();
    }
    contents.setCell(nid.value, mapi::PidTagMessageStatus, PropertyValue::integer32(0));
    contents.setCell(nid.value, mapi::PidTagLtpRowVer,
                     PropertyValue::integer32(static_cast<std::int32_t>(m_tx->nextUnique())));

    // A count that is absent starts from 0. With 4 messages of which 1 is unread, adding an unread
    // one gives 5 and 2, and adding a read one gives 5 and 1.
    auto bump = [&](PropertyTag tag) {
        const PropertyValue* v = state.properties.find(tag.id);
        state.properties.set(tag, PropertyValue::integer32((v ? v->asInteger32() : 0) + 1));
    };
    bump(mapi::PidTagContentCount);
    if (!(flags & mapi::kMessageFlagRead))
        bump(mapi::PidTagContentUnreadCount);
    m_searchUpdates.messageAdded(folder, nid);
    return nid;
}

void Store::commit()
{
    // A folder's row in its parent's hierarchy table mirrors its properties.
    // (Loading a parent's table adds it to the map; std::map iterators stay
    // valid, and refreshing an unchanged row changes nothing.)
    for (auto& [nid, state] : m_folders) {
        // The root folder is its own parent and has no row to refresh.
        if (nid == NID_ROOT_FOLDER.value || !state->changed)
            continue;
        ltp::TableContextBuilder& siblings = hierarchyOf(state->parent);
        // A parent's table without this folder's row is left so; no row is added for it here.
        if (!siblings.contains(nid))
            continue;
        for (PropertyTag tag : {mapi::PidTagDisplayName, mapi::PidTagContentCount, mapi::PidTagContentUnreadCount,
                                mapi::PidTagSubfolders, mapi::PidTagContainerClass}) {
            const PropertyValue* v = state->properties.find(tag.id);
            // A property that is absent or of another type leaves the cell alone, and an equal
            // value is not set again, so an unchanged row gives the table nothing new to write.
            if (v && v->type() == tag.type && siblings.cell(nid, tag) != *v)
                siblings.setCell(nid, tag, *v);
        }
    }
    // Runs after all rows are refreshed, since the pass above can still change tables and load
    // parents. Parents loaded there are marked as changed and are written here too.
    for (auto& [nid, state] : m_folders) {
        if (!state->changed)
            continue;
        const NodeId folder{nid};
        m_tx->putNode(folder, state->parent, state->properties.build());
        // A table's unchanged blocks are reused at the next commit: the cost
        // of a commit follows what was added, not the size of the folder.
        // Those blocks stay on disk, so that memory does not grow with it either.
        auto read = [tx = m_tx.get()](ndb::BlockId bid) { return tx->readBlock(bid); };
        if (state->hierarchy)
            state->hierarchy->written(
                m_tx->putNode(tableOf(folder, NodeType::HierarchyTable), NodeId{}, state->hierarchy->build()), read);
        if (state->contents)
            state->contents->written(
                m_tx->putNode(tableOf(folder, NodeType::ContentsTable), NodeId{}, state->contents->build()), read);
    }
    if (m_names.size() != m_committedNames)
        m_tx->putNode(NID_NAME_TO_ID_MAP, NodeId{},
                      m_names.build([this] { return m_tx->newNodeId(NodeType::Ltp).value; }));
    // Goes before the transaction's commit so that the descriptors become durable together with
    // the changes they describe.
    m_searchUpdates.write(*m_tx);
    m_tx->commit();
    // From here on everything relies on the commit having succeeded. If it throws, changed, isNew
    // and newChildren stay as they were and still describe uncommitted work.
    m_committedNames = m_names.size();
    // Folders left alone for a whole interval leave memory; the others are
    // now as committed.
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        FolderState& state = *it->second;
        // A folder filled before one commit stays loaded with changed reset to false. If nothing
        // touches it before the next commit, it is erased there.
        if (!state.changed) {
            it = m_folders.erase(it);
            continue;
        }
        state.changed = false;
        state.isNew = false;
        // The stored table now has these rows, so keeping the list would make childFolders()
        // return each of them twice.
        state.newChildren.clear();
        ++it;
    }
}

}  // namespace pst::messaging
