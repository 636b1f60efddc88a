#pragma once
// The message store object of a file: its display name, the node ids of the
// special folders and the root of the user's folders (the IPM subtree).

#include "engine/ost/pst_item.h"

#include <QString>

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace engine {

class TPSTFile;
class TPSTRootFolder;

enum class TPSTFolderKind : std::uint8_t { fkInbox, fkSent, fkDrafts, fkTrash, fkOutbox, fkOther, fkError };
inline constexpr int kFolderKindCount = 7;

class TPSTMessageStore : public TPSTItem {
public:
    // The file must outlive the store.
    explicit TPSTMessageStore(TPSTFile& file);

    TPSTFile& PST() const { return *FPSTFile; }

    // A new root folder object over the IPM subtree (or the library's root
    // folder when the subtree cannot be found), owned by the caller; null when
    // neither exists.
    std::unique_ptr<TPSTRootFolder> Root();
    TPSTFolderKind GetFolderKind(std::uint32_t identifier) const;
    // The node id inside the store's entry id property; 0 when it is missing
    // or too short to hold one.
    std::uint32_t GetEntryNodeID(std::uint32_t entryType) const;
    // The store's display name; empty when unreadable.
    QString DisplayName() const;

    void Lock();
    void Unlock();

private:
    void LoadFolderIDs();

    std::array<std::uint32_t, kFolderKindCount> FFolderIDs{};
    TPSTFile* FPSTFile;
};

// An entry id (MS-OXCDATA 2.2.4): flags, provider UID, then for PST and OST
// stores the node id; nullopt when the data is too short.
std::optional<std::uint32_t> nodeIdOfEntryId(const QByteArray& entryId);

}  // namespace engine
