#include "engine/ost/message_store.h"

#include "engine/ost/entry_readers.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "platform/mapi_tags/property_tags.h"

namespace engine {

namespace {

// Node ids of the special folders as Outlook creates them in an OST (its
// store entry ids are Exchange ids that hold no node id). The outbox follows
// the inbox at 0x21A2; a node id ending in 0x12 would be a recipient table
// (MS-PST 2.2.2.1), never a folder.
constexpr std::uint32_t kOstInbox = 0x2182;
constexpr std::uint32_t kOstSent = 0x21C2;
constexpr std::uint32_t kOstDrafts = 0x8102;
constexpr std::uint32_t kOstTrash = 0x2162;
constexpr std::uint32_t kOstOutbox = 0x21A2;
constexpr std::uint32_t kOstIpmSubtree = 0x2142;
// In a PST the inbox and drafts have no store entry; Outlook's fixed node ids.
constexpr std::uint32_t kPstInbox = 0x8082;
constexpr std::uint32_t kPstDrafts = 0x81C2;

// Entry id layout of a PST or OST object (MS-PST 2.4.3.2, ENTRYID):
// 4 bytes flags, 16 bytes provider UID, then the 32-bit node id.
constexpr qsizetype kEntryIdNodeOffset = 20;

PffItemPtr messageStoreItem(libpff_file_t* file)
{
    if (!file)
        return nullptr;
    ErrorSlot error;
    libpff_item_t* item = nullptr;
    if (libpff_file_get_message_store(file, &item, error.out()) != 1)
        return nullptr;
    return PffItemPtr(item);
}

}  // namespace

std::optional<std::uint32_t> nodeIdOfEntryId(const QByteArray& entryId)
{
    if (entryId.size() < kEntryIdNodeOffset + 4)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(entryId.constData()) + kEntryIdNodeOffset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

TPSTMessageStore::TPSTMessageStore(TPSTFile& file) : TPSTItem(messageStoreItem(file.Handle())), FPSTFile(&file)
{
    LoadFolderIDs();
}

void TPSTMessageStore::LoadFolderIDs()
{
    auto set = [this](TPSTFolderKind kind, std::uint32_t id) { FFolderIDs[static_cast<int>(kind)] = id; };
    if (FPSTFile->IsOST()) {
        set(TPSTFolderKind::fkInbox, kOstInbox);
        set(TPSTFolderKind::fkSent, kOstSent);
        set(TPSTFolderKind::fkDrafts, kOstDrafts);
        set(TPSTFolderKind::fkTrash, kOstTrash);
        set(TPSTFolderKind::fkOutbox, kOstOutbox);
    } else {
        set(TPSTFolderKind::fkInbox, kPstInbox);
        set(TPSTFolderKind::fkSent, GetEntryNodeID(mapi::PidTagIpmSentMailEntryId.id));
        set(TPSTFolderKind::fkDrafts, kPstDrafts);
        set(TPSTFolderKind::fkTrash, GetEntryNodeID(mapi::PidTagIpmWastebasketEntryId.id));
        set(TPSTFolderKind::fkOutbox, GetEntryNodeID(mapi::PidTagIpmOutboxEntryId.id));
    }
}

TPSTFolderKind TPSTMessageStore::GetFolderKind(std::uint32_t identifier) const
{
    for (int kind = 0; kind < kFolderKindCount; ++kind)
        if (FFolderIDs[kind] == identifier)
            return static_cast<TPSTFolderKind>(kind);
    return TPSTFolderKind::fkOther;
}

std::uint32_t TPSTMessageStore::GetEntryNodeID(std::uint32_t entryType) const
{
    return nodeIdOfEntryId(readEntryBinary(item(), 0, entryType)).value_or(0);
}

QString TPSTMessageStore::DisplayName() const
{
    return ReadEntryUTF16(item(), 0, mapi::PidTagDisplayName.id);
}

std::unique_ptr<TPSTRootFolder> TPSTMessageStore::Root()
{
    libpff_file_t* file = FPSTFile->Handle();
    if (!file)
        return nullptr;
    const std::uint32_t identifier = FPSTFile->IsOST() ? kOstIpmSubtree
                                                       : GetEntryNodeID(mapi::PidTagIpmSubtreeEntryId.id);
    ErrorSlot error;
    libpff_item_t* rootItem = nullptr;
    if (identifier == 0 || libpff_file_get_item_by_identifier(file, identifier, &rootItem, error.out()) != 1) {
        PffItemDeleter{}(rootItem);
        rootItem = nullptr;
        if (libpff_file_get_root_folder(file, &rootItem, error.out()) != 1) {
            PffItemDeleter{}(rootItem);
            return nullptr;
        }
    }
    return std::make_unique<TPSTRootFolder>(this, PffItemPtr(rootItem));
}

void TPSTMessageStore::Lock()
{
    FPSTFile->lock().lock();
}

void TPSTMessageStore::Unlock()
{
    FPSTFile->lock().unlock();
}

}  // namespace engine
