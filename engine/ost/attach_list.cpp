/*
 * Builds a message's attachment list once, on first access, and owns its items. Each stored
 * attachment is created, given its owner's code page and, when preprocessing, tried as a MIME or
 * TNEF container; an expanded container gives way to its parts, and its texts go to the owning
 * mail.
 */
#include "engine/ost/attach_list.h"

#include "engine/ost/attach_item.h"
#include "engine/ost/container_expansion.h"
#include "engine/ost/detail_item.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_error.h"

namespace engine {

TAttachList::TAttachList(TPSTDetailItem& owner, TItemHost* lockProvider, bool preprocess)
    : FOwner(&owner), FLockProvider(lockProvider), FPreprocess(preprocess)
{
}

TAttachList::~TAttachList() = default;

// The value can change when the list is built: one container with three parts counts as 1 before
// and 3 after.
int TAttachList::Count()
{
    if (FAttaches)
        return static_cast<int>(FAttaches->size());
    if (FAttachCount < 0)
        FAttachCount = FOwner->storedAttachmentCount();
    return FAttachCount;
}

void TAttachList::append(std::unique_ptr<TPSTAttachItem> attach)
{
    attach->setIndex(static_cast<int>(FAttaches->size()));
    FAttaches->push_back(std::move(attach));
}

void TAttachList::CreateAttaches()
{
    if (FAttaches)
        return;
    TItemHostLock locker(FLockProvider);
    // Must be read before FAttaches is set, as Count would then give the length of the still empty
    // list.
    const int count = Count();
    FAttaches.emplace();
    auto* mail = dynamic_cast<TPSTMailItem*>(FOwner);
    const int ownerCodePage = declaredCodePage(FOwner->records());
    for (int i = 0; i < count; ++i) {
        ErrorSlot error;
        libpff_item_t* raw = nullptr;
        // A failed read still yields an entry, without a library item, so the attachment is not
        // silently dropped.
        if (FOwner->storedAttachment(i, &raw, error.out()) != 1) {
            PffItemDeleter{}(raw);
            raw = nullptr;
        }
        auto attach = std::make_unique<TPSTAttachItem>(FLockProvider, PffItemPtr(raw));
        attach->setOwnerCodePage(ownerCodePage);
        // Until it is in the list the attachment's index is its library index.
        attach->setIndex(static_cast<int>(FAttaches->size()));
        std::optional<ExpandedContainer> expanded;
        if (FPreprocess && !attach->isEmbeddedMessage() && (attach->IsMime() || attach->IsTNef())) {
            const qint64 size = attach->dataSize();
            // Larger containers stay whole, because expanding needs all their bytes in memory.
            if (size <= kMaxContainerSize) {
                try {
                    const QByteArray data = attach->Bytes();
                    expanded = attach->IsMime() ? expandMime(data) : expandTnef(data);
                } catch (const EPSTError&) {
                    // Kept as it is: its conversion says what cannot be read.
                }
            }
        }
        if (!expanded) {
            append(std::move(attach));
            continue;
        }
        // An owner that is not a mail still gets the parts, but the texts are dropped. With
        // several containers the last text wins.
        if (mail) {
            if (expanded->text)
                mail->ensureBodyRecord().Text = *expanded->text;
            if (expanded->html)
                mail->ensureBodyRecord().HTML = *expanded->html;
        }
        for (auto& part : expanded->attachments)
            append(std::move(part));
    }
    FAttachCount = static_cast<int>(FAttaches->size());
}

TPSTAttachItem* TAttachList::GetAttach(int index)
{
    CreateAttaches();
    if (index < 0 || index >= static_cast<int>(FAttaches->size()))
        return nullptr;
    return (*FAttaches)[index].get();
}

}  // namespace engine
