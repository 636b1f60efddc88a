#pragma once
// The attachment list of a message item, built on first GetAttach. With
// preprocessing, MIME containers (".mime", ".p7m") are replaced by their parts
// and TNEF containers by the attachments they carry; their text and HTML
// parts become the mail's body texts.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class TPSTAttachItem;
class TPSTDetailItem;
class TItemHost;

class TAttachList {
public:
    // Borrows the owner and the lock provider (null for an item without folder).
    TAttachList(TPSTDetailItem& owner, TItemHost* lockProvider, bool preprocess);
    ~TAttachList();
    TAttachList(const TAttachList&) = delete;
    TAttachList& operator=(const TAttachList&) = delete;

    // The library's count until the list is built, the list's length after.
    int Count();
    void CreateAttaches();
    // The attachment at that index; null past the end.
    TPSTAttachItem* GetAttach(int index);
    TPSTAttachItem* Attach(int index) { return GetAttach(index); }
    bool preprocess() const { return FPreprocess; }

private:
    void append(std::unique_ptr<TPSTAttachItem> attach);

    TPSTDetailItem* FOwner;
    TItemHost* FLockProvider;
    int FAttachCount = -1;
    bool FPreprocess;
    std::optional<std::vector<std::unique_ptr<TPSTAttachItem>>> FAttaches;
};

}  // namespace engine
