/*
 * Serves a store's folder tree lazily: sub folders, the message count and the message objects are
 * each produced on first demand and then kept. Counting and message access run under the store's
 * lock. GetItem sizes the slot list from ItemCount and fills a slot through the virtual
 * createItem, by which the folder classes choose the object to build. When the message list cannot
 * be counted, positions found among the folder's sub items take its place, and later reads go
 * through those. Read failures are kept as text for the caller, while a wrong index throws.
 */
#include "engine/ost/pst_folder.h"

#include "engine/ost/contact_item.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/folder_filter.h"
#include "engine/ost/hierarchy_row.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pff_error_text.h"
#include "engine/ost/pst_error.h"
#include "engine/ost/pst_file.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/system/file_calls.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <iterator>
#include <stdexcept>

namespace engine {

namespace {

// Holds the folder's lock for a scope, so that early returns and exceptions give it back too.
// GetItem holds it while it calls ItemCount, which takes it again, so the store's lock has to
// allow nesting on one thread.
class FolderLocker {
public:
    explicit FolderLocker(TPSTFolder& folder) : m_folder(folder) { m_folder.Lock(); }
    ~FolderLocker() { m_folder.Unlock(); }
    FolderLocker(const FolderLocker&) = delete;
    FolderLocker& operator=(const FolderLocker&) = delete;

private:
    TPSTFolder& m_folder;
};

}  // namespace

TPSTFolder::TPSTFolder(TPSTMessageStore* store, TPSTFolder* parent, PffItemPtr item)
    : TPSTItem(std::move(item)), FStore(store), FParent(parent)
{
    // A second clone that is not read through: ClearItems makes the next working item from it.
    FSrcItem = cloneItem(fitem.get());
    FKind = store ? store->GetFolderKind(ID()) : TPSTFolderKind::fkError;
}

TPSTFolder::~TPSTFolder()
{
    // The message objects were built with this folder as their host, so they go while all its
    // members still exist.
    FItems.reset();
    FFolders.reset();
}

void TPSTFolder::LoadFolders()
{
    if (FFolders)
        return;
    // Set before anything is read, so that a failed load is not repeated: later calls see the sub
    // folders that were read, perhaps none.
    FFolders.emplace();
    libpff_file_t* file = FStore ? FStore->PST().Handle() : nullptr;
    std::vector<SubFolder> subs = loadSubFolders(file, fitem.get(), &m_subFoldersError, &m_leftOut);
    if (!m_subFoldersError.isEmpty())
        m_lastError = m_subFoldersError;
    // The store's tree starts at this folder: what lies beside it in the
    // file's root is left out, and named with the store's own folders.
    if (!FParent) {
        std::vector<LeftOutFolder> beside = foldersBesideTop(file, fitem.get());
        m_leftOut.insert(m_leftOut.end(), std::make_move_iterator(beside.begin()),
                         std::make_move_iterator(beside.end()));
    }
    for (auto& sub : subs) {
        std::unique_ptr<TPSTFolder> folder;
        switch (sub.kind) {
        case SubFolderKind::Contact:
            folder = std::make_unique<TPSTContactFolder>(FStore, this, std::move(sub.item));
            break;
        case SubFolderKind::Appointment:
            folder = std::make_unique<TPSTAppointmentFolder>(FStore, this, std::move(sub.item));
            break;
        case SubFolderKind::Mail:
            folder = std::make_unique<TPSTMailFolder>(FStore, this, std::move(sub.item));
            break;
        }
        folder->m_fallbackName = sub.fallbackName;
        folder->m_damage = sub.damage;
        FFolders->push_back(std::move(folder));
    }
}

int TPSTFolder::FolderCount()
{
    LoadFolders();
    return static_cast<int>(FFolders->size());
}

TPSTFolder* TPSTFolder::GetFolder(int index) const
{
    // A const method cannot load the list, so asking before LoadFolders throws just as a bad index
    // does.
    if (!FFolders || index < 0 || index >= static_cast<int>(FFolders->size()))
        throw std::out_of_range("Folder index out of range: " + std::to_string(index));
    return (*FFolders)[index].get();
}

int TPSTFolder::ItemCount()
{
    FolderLocker locker(*this);
    // -1 means not counted yet. A failed clone returns without setting FCount, so the next call
    // tries again; a failed count is stored and not repeated.
    if (FCount < 0) {
        // Counted on a clone so that the folder's own item does not keep the
        // library's cache of the message list.
        PffItemPtr clone = cloneItem(fitem.get());
        if (!clone) {
            m_messagesError = QStringLiteral("The messages of folder \"%1\" cannot be read").arg(Name());
            m_lastError = m_messagesError;
            return 0;
        }
        int count = 0;
        ErrorSlot countError;
        // The result starts as the library's count, and a negative one is treated like a failed
        // call, since it later sizes the slot list.
        if (libpff_folder_get_number_of_sub_messages(clone.get(), &count, countError.out()) != 1 || count < 0) {
            count = 0;
            m_messagesError = QStringLiteral("The messages of folder \"%1\" cannot be counted").arg(Name());
            if (const QString why = libraryErrorText(countError.get()); !why.isEmpty())
                m_messagesError += QLatin1String(": ") + why;
            // The list is lost, not the messages: each still hangs below the
            // folder in the file's tree of nodes.
            std::vector<int> found = messagesInTree(clone.get());
            if (!found.empty()) {
                count = static_cast<int>(found.size());
                // The number is put into this piece before it is appended, so a percent sign in
                // the folder name before it is not taken for a place marker.
                m_messagesError += QStringLiteral("; the %1 messages found without it are read").arg(count);
            }
            m_treeMessages = std::move(found);
            m_lastError = m_messagesError;
        }
        FCount = count;
    }
    return FCount;
}

TPSTDetailItem* TPSTFolder::GetItem(int index)
{
    FolderLocker locker(*this);
    if (!FItems)
        FItems.emplace(static_cast<std::size_t>(ItemCount()));
    if (index < 0 || index >= static_cast<int>(FItems->size()))
        throw std::out_of_range("Item index " + std::to_string(index) + " is out of range: the folder holds " +
                                std::to_string(FItems->size()) + " items");
    // An empty slot means not created yet, freed, or unreadable; in each case the message is read
    // again on this call.
    auto& slot = (*FItems)[index];
    if (!slot) {
        libpff_item_t* message = nullptr;
        ErrorSlot readError;
        if (!readSubMessage(index, &message, readError)) {
            // No handle owns the pointer yet, so whatever the failed call left in it is released
            // here.
            PffItemDeleter{}(message);
            m_lastError = QStringLiteral("Message %1 of folder \"%2\" cannot be read").arg(index + 1).arg(Name());
            if (const QString why = libraryErrorText(readError.get()); !why.isEmpty())
                m_lastError += QLatin1String(": ") + why;
            return nullptr;
        }
        slot = createItem(PffItemPtr(message), index);
    }
    return slot.get();
}

// REQUIRES an index GetItem has checked against the slot list: the lookup in m_treeMessages has no
// check of its own. With tree positions {1, 3}, index 1 reads sub item 3.
bool TPSTFolder::readSubMessage(int index, libpff_item_t** message, ErrorSlot& error)
{
    if (m_treeMessages)
        return libpff_item_get_sub_item(fitem.get(), (*m_treeMessages)[static_cast<std::size_t>(index)], message,
                                        error.out()) == 1;
    // Must stay alive until the library call has returned, hence a named object rather than a
    // temporary.
    const SubNodeIndex::Scope messageIndex(m_messageIndex);
    return libpff_folder_get_sub_message(fitem.get(), index, message, error.out()) == 1;
}

// Goes through the folder's sub items and keeps the position, not the identifier, of each one
// whose node kind is a message. One that cannot be opened or identified is skipped, so positions
// may have gaps: folder, message, unreadable, message gives {1, 3}.
std::vector<int> TPSTFolder::messagesInTree(libpff_item_t* folder)
{
    std::vector<int> messages;
    ErrorSlot error;
    int count = 0;
    if (libpff_item_get_number_of_sub_items(folder, &count, error.out()) != 1)
        return messages;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* raw = nullptr;
        if (libpff_item_get_sub_item(folder, i, &raw, error.out()) != 1) {
            PffItemDeleter{}(raw);
            continue;
        }
        const PffItemPtr sub(raw);
        std::uint32_t id = 0;
        // Sub folders hang there too.
        if (libpff_item_get_identifier(sub.get(), &id, error.out()) == 1 && nodeKind(id) == NodeKind::Message)
            messages.push_back(i);
    }
    return messages;
}

// Fills the slots in one pass. An unreadable message leaves its slot null and does not stop the
// rest; lastError then tells of the latest failure only.
void TPSTFolder::PrepareItems()
{
    if (FItems)
        return;
    const int count = ItemCount();
    FItems.emplace(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        GetItem(i);
}

// Empties the slot but keeps the list's size, so the other indexes stay valid and GetItem can
// create the message anew. A bad index is ignored here, not thrown.
void TPSTFolder::freeItem(int index)
{
    if (FItems && index >= 0 && index < static_cast<int>(FItems->size()))
        (*FItems)[index].reset();
}

void TPSTFolder::ClearItems(bool reInit)
{
    FCached = false;
    if (!FItems)
        return;
    // Release may empty the slot through freeItem; that does not resize the list, so the loop's
    // indexes hold.
    for (int i = static_cast<int>(FItems->size()) - 1; i >= 0; --i)
        if (TPSTDetailItem* item = (*FItems)[i].get())
            item->Release(0);
    // One object still held keeps the whole list and the current library item, since it has its
    // slot here.
    for (const auto& slot : *FItems)
        if (slot)
            return;
    // FCount is left as it is, so the next GetItem sizes a new list without counting again.
    FItems.reset();
    if (reInit && FSrcItem) {
        // Clone before releasing: a failed clone must leave the folder with
        // its working item.
        PffItemPtr fresh = cloneItem(FSrcItem.get());
        if (!fresh)
            throw EPSTError("Can not clear items");
        // The records were read from the old item and must go before the assignment below destroys
        // it.
        forgetRecords();
        fitem = std::move(fresh);
    }
}

QString TPSTFolder::Name() const
{
    const QString name = trimmedName(ReadEntryUTF16(fitem.get(), 0, mapi::PidTagDisplayName.id));
    return name.isEmpty() ? m_fallbackName : name;
}

// Climbs from this folder and stops at the one without a parent, whose name is therefore left out.
// For Work inside Inbox below the root it prepends "Work\", then "Inbox\", giving "Inbox\Work\".
QString TPSTFolder::Path() const
{
    QString path;
    for (const TPSTFolder* folder = this; folder && folder->FParent; folder = folder->FParent)
        path.prepend(folder->Name() + QLatin1Char('\\'));
    return path;
}

void TPSTFolder::Lock()
{
    if (FStore)
        FStore->Lock();
}

void TPSTFolder::Unlock()
{
    if (FStore)
        FStore->Unlock();
}

int TPSTFolder::StoreCodePage() const
{
    return FStore ? FStore->PST().Codepage() : 0;
}

// A mail folder can hold meeting items too, so the library's item type decides. If the type cannot
// be read, the message is treated as mail.
std::unique_ptr<TPSTDetailItem> TPSTFolder::createMailOrMeeting(PffItemPtr message, int index)
{
    uint8_t type = 0;
    if (libpff_item_get_type(message.get(), &type, error.out()) == 1 && type == LIBPFF_ITEM_TYPE_MEETING)
        return std::make_unique<TPSTMeetingItem>(this, std::move(message), index);
    return std::make_unique<TPSTMailItem>(this, std::move(message), index);
}

std::unique_ptr<TPSTDetailItem> TPSTMailFolder::createItem(PffItemPtr message, int index)
{
    return createMailOrMeeting(std::move(message), index);
}

// Here, as in the appointment folder, the folder alone decides the class; the item's own type is
// not asked.
std::unique_ptr<TPSTDetailItem> TPSTContactFolder::createItem(PffItemPtr message, int index)
{
    return std::make_unique<TPSTContactItem>(this, std::move(message), index);
}

std::unique_ptr<TPSTDetailItem> TPSTAppointmentFolder::createItem(PffItemPtr message, int index)
{
    return std::make_unique<TPSTMeetingItem>(this, std::move(message), index);
}

TPSTRootFolder::TPSTRootFolder(TPSTMessageStore* store, PffItemPtr item)
    : TPSTMailFolder(store, nullptr, std::move(item))
{
    // Taken once, as Name() returns this copy and does not read the library item. Without a store
    // it stays empty.
    if (store)
        FName = store->DisplayName();
}

TPSTRootFolder::TPSTRootFolder(NoStore, const QString& name) : TPSTMailFolder(nullptr, nullptr, nullptr), FName(name) {}

namespace {

QString errorRootName(const QString& fileName, const QString& errorText)
{
    // The usual reason an existing file cannot be opened on Windows is that
    // Outlook holds it.
    return sys::nameExists(fileName) ? QStringLiteral("Please, close Outlook to access mail") : errorText;
}

}  // namespace

// The root's name may be replaced by the advice to close Outlook, when the file name exists;
// FError keeps the actual error text in both cases.
TPSTErrorRootFolder::TPSTErrorRootFolder(const QString& fileName, const QString& errorText)
    : TPSTRootFolder(NoStore{}, errorRootName(fileName, errorText)), FError(errorText)
{
}

}  // namespace engine
