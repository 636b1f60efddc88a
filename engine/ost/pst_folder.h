#pragma once
// Folders of the OST model. A folder loads its sub folders on first use and
// leaves out those that hold no mail, contacts or appointments; it creates its
// message objects one by one, on first access, and keeps each until the
// caller frees it (TPSTDetailItem::Free or Release) or ClearItems runs.

#include "engine/ost/folder_filter.h"
#include "engine/ost/item_host.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/message_store.h"
#include "engine/ost/pst_item.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class TPSTDetailItem;

class TPSTFolder : public TPSTItem, public TItemHost {
public:
    // Takes the item; borrows store and parent, which must outlive the folder.
    TPSTFolder(TPSTMessageStore* store, TPSTFolder* parent, PffItemPtr item);
    ~TPSTFolder() override;

    TPSTFolderKind Kind() const { return FKind; }
    TPSTMessageStore* Store() const { return FStore; }
    TPSTFolder* Parent() const { return FParent; }
    bool Cached() const override { return FCached; }
    void setCached(bool cached) { FCached = cached; }

    virtual void LoadFolders();
    int FolderCount();
    // REQUIRES: the folders were loaded (FolderCount). Throws std::out_of_range.
    TPSTFolder* GetFolder(int index) const;
    TPSTFolder* Folder(int index) const { return GetFolder(index); }

    int ItemCount();
    // The message at that index, created on first access; null when the
    // library cannot read it (lastError says why). An index outside
    // [0, ItemCount()) is the caller's fault: std::out_of_range.
    TPSTDetailItem* GetItem(int index);
    TPSTDetailItem* Item(int index) { return GetItem(index); }
    // The last read failure of this folder: messages that could not be
    // counted, a message GetItem could not read (it gave null), sub folders
    // that could not be read. Empty while everything was read.
    const QString& lastError() const { return m_lastError; }
    // Why the sub folders (LoadFolders) or the message list (ItemCount) could
    // not be read, or not all of them; empty when they were. What could be
    // read is still there.
    const QString& subFoldersError() const { return m_subFoldersError; }
    const QString& messagesError() const { return m_messagesError; }
    // Why the folder's own properties could not be read: it stands under the
    // name its parent's list gives it or a stand-in one, and what it holds
    // is read as far as it can be. Empty for a sound folder.
    const QString& damage() const { return m_damage; }
    // The sub folders LoadFolders left out for the kind of items they hold.
    const std::vector<LeftOutFolder>& leftOutFolders() const { return m_leftOut; }
    void PrepareItems();
    // Frees the message objects nobody holds; when all are gone also the slot
    // list, and with reInit the folder's library item is renewed from a clone.
    void ClearItems(bool reInit);

    virtual QString Name() const;
    // Names of this folder and its ancestors below the root, outermost first,
    // each followed by "\"; empty for the root.
    QString Path() const;

    void Lock() override;
    void Unlock() override;
    int StoreCodePage() const override;

    // Destroys the message object in that slot, if any (TPSTDetailItem::Free).
    void freeItem(int index) override;

protected:
    // The message object for a library message item.
    virtual std::unique_ptr<TPSTDetailItem> createItem(PffItemPtr message, int index) = 0;
    std::unique_ptr<TPSTDetailItem> createMailOrMeeting(PffItemPtr message, int index);

private:
    // The library's message at that index, found through the folder's index.
    bool readSubMessage(int index, libpff_item_t** message, ErrorSlot& error);
    // The messages below the folder in the library's tree of the file's
    // nodes, as positions among its sub items: what is left to read of a
    // folder whose message list is lost.
    static std::vector<int> messagesInTree(libpff_item_t* folder);

    TPSTMessageStore* FStore;
    PffItemPtr FSrcItem;
    std::optional<std::vector<std::unique_ptr<TPSTDetailItem>>> FItems;
    std::optional<std::vector<std::unique_ptr<TPSTFolder>>> FFolders;
    TPSTFolderKind FKind;
    bool FCached = false;
    TPSTFolder* FParent;
    int FCount = -1;
    // The folder's messages in the library's tree, for GetItem.
    SubNodeIndex m_messageIndex;
    QString m_lastError;
    QString m_subFoldersError;
    QString m_messagesError;
    QString m_fallbackName;  // the name when its own cannot be read
    QString m_damage;
    // Set when the message list cannot be read: the messages found in the
    // tree instead (messagesInTree), which GetItem reads.
    std::optional<std::vector<int>> m_treeMessages;
    std::vector<LeftOutFolder> m_leftOut;
};

class TPSTMailFolder : public TPSTFolder {
public:
    using TPSTFolder::TPSTFolder;

protected:
    std::unique_ptr<TPSTDetailItem> createItem(PffItemPtr message, int index) override;
};

class TPSTContactFolder : public TPSTFolder {
public:
    using TPSTFolder::TPSTFolder;

protected:
    std::unique_ptr<TPSTDetailItem> createItem(PffItemPtr message, int index) override;
};

class TPSTAppointmentFolder : public TPSTFolder {
public:
    using TPSTFolder::TPSTFolder;

protected:
    std::unique_ptr<TPSTDetailItem> createItem(PffItemPtr message, int index) override;
};

class TPSTRootFolder : public TPSTMailFolder {
public:
    // Reads the store's display name as the root's name.
    TPSTRootFolder(TPSTMessageStore* store, PffItemPtr item);
    QString Name() const override { return FName; }

protected:
    struct NoStore {};
    TPSTRootFolder(NoStore, const QString& name);
    QString FName;
};

// Root of a file that could not be opened: no folders, no messages.
class TPSTErrorRootFolder : public TPSTRootFolder {
public:
    TPSTErrorRootFolder(const QString& fileName, const QString& errorText);
    const QString& Error() const { return FError; }

private:
    QString FError;
};

}  // namespace engine
