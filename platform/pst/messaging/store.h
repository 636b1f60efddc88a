#pragma once
// A PST store opened for writing: its folders by node id, adding folders and
// messages, and the commit that makes them durable. Outlook's own layout is
// kept: every folder has its hierarchy, contents and associated-contents
// tables, and the counts in a folder's properties, in its parent's
// hierarchy row and in its contents table agree.
//
// A folder's tables and properties are kept while messages are added and
// written at commit(), where a table's new version names only the blocks
// that changed since the last commit and the others stay on disk: adding a
// message costs the same time and memory in a folder of ten messages and in
// one of a million.

#include "platform/pst/ltp/guid.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/messaging/message_draft.h"
#include "platform/pst/messaging/search_update_queue.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/write_transaction.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pst::messaging {

class Store {
public:
    // A new store at `path`, which must not exist, named `displayName`.
    // Throws pst::Error (Io) when the file cannot be made.
    static std::unique_ptr<Store> create(const std::filesystem::path& path, const std::u16string& displayName);
    // The same into an empty file that exists already (one made without a
    // name, reached through /proc/self/fd); a file with content is refused.
    static std::unique_ptr<Store> createInEmptyFile(const std::filesystem::path& path,
                                                    const std::u16string& displayName);
    // An existing Unicode store. Throws pst::Error: Unsupported for ANSI
    // files, Corrupt for damage, Io when it cannot be opened for writing.
    static std::unique_ptr<Store> open(const std::filesystem::path& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // "Top of Outlook data file": the folder under which user folders live.
    ndb::NodeId ipmSubtree() const { return m_ipmSubtree; }
    // The folder the store names as its wastebasket ("Deleted Items" in a
    // new store); nullopt when it names no folder it holds.
    std::optional<ndb::NodeId> wastebasket() const { return m_wastebasket; }
    // Renames the store (the message store's PidTagDisplayName); written at the next commit.
    void setDisplayName(const std::u16string& name);
    // Whether Outlook asks for a password to open the store (a CRC of it is set).
    bool passwordProtected() const;

    std::vector<ndb::NodeId> childFolders(ndb::NodeId folder) const;
    std::u16string folderName(ndb::NodeId folder) const;
    // The child whose display name equals `name` without regard to case (the
    // first of several). Costs the same whatever the number of siblings.
    std::optional<ndb::NodeId> findChildFolder(ndb::NodeId parent, const std::u16string& name) const;
    // Gives the folder another display name, in its properties and in its
    // parent's hierarchy row; written at the next commit.
    void renameFolder(ndb::NodeId folder, const std::u16string& name);
    // A new child folder; an empty containerClass leaves PidTagContainerClass out.
    ndb::NodeId addFolder(ndb::NodeId parent, const std::u16string& name, const std::u16string& containerClass);
    // Adds the message to the folder and returns its node id.
    ndb::NodeId addMessage(ndb::NodeId folder, const MessageDraft& draft);

    // Writes what was added and makes it durable; throws pst::Error and leaves
    // the file as the last commit left it when that fails.
    void commit();

private:
    struct FolderState;
    // A parent's child folders by display name, folded to one case.
    using ChildrenByName = std::unordered_map<std::u16string, ndb::NodeId>;

    Store(std::unique_ptr<ndb::File> file, std::unique_ptr<ndb::WriteTransaction> tx);
    void load();
    FolderState& folderState(ndb::NodeId folder);
    ltp::TableContextBuilder& hierarchyOf(ndb::NodeId folder);
    const ChildrenByName& childrenByName(ndb::NodeId parent) const;
    ndb::NodeContent readNode(ndb::NodeId nid) const;
    ltp::SubnodeIdSource subnodeIds();

    std::unique_ptr<ndb::File> m_file;
    std::unique_ptr<ndb::WriteTransaction> m_tx;
    ltp::NameIdMap m_names;
    std::size_t m_committedNames = 0;
    ltp::Guid m_recordKey;
    ndb::NodeId m_ipmSubtree;
    std::optional<ndb::NodeId> m_wastebasket;
    SearchUpdateQueue m_searchUpdates;
    // Folders changed since the last commit, and those changed in the
    // interval before it: a folder being filled keeps its tables in memory
    // from one commit to the next instead of reading them back.
    std::map<std::uint32_t, std::unique_ptr<FolderState>> m_folders;
    // Made for a parent at the first lookup under it and kept as folders are
    // added: scanning the siblings for every lookup made a run of thousands
    // of sibling folders quadratic. A rename drops its parent's index.
    mutable std::map<std::uint32_t, ChildrenByName> m_childrenByName;
};

}  // namespace pst::messaging
