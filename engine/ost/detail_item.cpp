/*
 * Manages the life of a message object and reads its attachment count and recipient table on
 * demand. The first request does the work and keeps the outcome, failures included, so later calls
 * answer from the members and each loss enters FListDamage just once. The holders' count decides
 * when an uncached folder is asked to empty the item's slot. Locking and the store's code page go
 * through GetLockProvider, so a subclass can name another host than the owner.
 */
#include "engine/ost/detail_item.h"

#include "engine/ost/attach_list.h"
#include "engine/ost/libpff_overrides/message_sub_nodes.h"
#include "engine/ost/pff_error_text.h"

namespace engine {

// Takes over the libpff item. The index is the slot in the owner that Free later hands back.
TPSTDetailItem::TPSTDetailItem(TItemHost* owner, PffItemPtr item, int index)
    : TPSTItem(std::move(item)), FOwner(owner), FIndex(index)
{
}

// Defined here because TAttachList is only declared in the header, and unique_ptr needs the
// complete type to delete it.
TPSTDetailItem::~TPSTDetailItem() = default;

void TPSTDetailItem::AddRef()
{
    FRefCount.fetch_add(1);
}

void TPSTDetailItem::Release(int delta)
{
    // The count this call left: a second load could see another thread's
    // release too, and both would free the item.
    const int left = FRefCount.fetch_add(delta) + delta;
    // The delta is added, so a holder gives up its share with a negative one: a count of 1 and
    // Release(-1) leave 0 and free the item. Without an owner nothing is freed here. No member may
    // be touched after Free.
    if (left <= 0 && FOwner && !FOwner->Cached())
        Free();
}

void TPSTDetailItem::Free()
{
    if (FOwner)
        FOwner->freeItem(FIndex);
}

void TPSTDetailItem::ResolveFields()
{
    // HasAttaches answers false until this has run.
    FHasAttaches = storedAttachmentCount() > 0;
}

namespace {

QString becauseOf(libpff_error_t* error)
{
    // The leading space belongs to the reason, so a message without one still reads as a proper
    // sentence.
    const QString why = libraryErrorText(error);
    return why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
}

}  // namespace

int TPSTDetailItem::storedAttachmentCount()
{
    if (FStoredAttachments >= 0)
        return FStoredAttachments;
    // Set before the read, so a failure is remembered as 0 and is neither tried nor reported
    // again; -1 means not yet read.
    FStoredAttachments = 0;
    if (!item())
        return 0;
    ErrorSlot slot;
    int count = 0;
    if (libpff_message_get_number_of_attachments(item(), &count, slot.out()) == 1 && count >= 0) {
        FStoredAttachments = count;
        releaseAttachmentTable(item());
        return count;
    }
    // The table is lost, not the attachments: each is a sub node of the
    // message.
    const QString lost = QStringLiteral("its attachment table cannot be read%1").arg(becauseOf(slot.get()));
    const int found = listAttachmentsFromSubNodes(item());
    // The rebuilt list is accepted only if the library now reports as many attachments as were
    // found: 3 found and 3 counted are kept, 3 found and 2 counted are reported as lost. The
    // reason in the text was taken before this call uses the error slot again.
    if (found > 0 && libpff_message_get_number_of_attachments(item(), &count, slot.out()) == 1 && count == found) {
        FStoredAttachments = count;
        FListDamage.warnings << lost + QStringLiteral("; the %1 attachments found without it are converted").arg(count);
        releaseAttachmentTable(item());
    } else {
        FListDamage.errors << lost +
                                  QStringLiteral(" and no attachment was found without it: its attachments are lost");
    }
    return FStoredAttachments;
}

int TPSTDetailItem::storedAttachment(int index, libpff_item_t** attachment, libpff_error_t** error)
{
    return getAttachment(item(), FAttachmentCursor, index, attachment, error);
}

void TPSTDetailItem::Lock()
{
    // Without a provider this does nothing. Unlock asks for the provider anew, so it must be the
    // same one between the two calls.
    if (TItemHost* host = GetLockProvider())
        host->Lock();
}

void TPSTDetailItem::Unlock()
{
    if (TItemHost* host = GetLockProvider())
        host->Unlock();
}

TAttachList& TPSTDetailItem::Attaches(bool preprocess)
{
    if (!FAttaches)
        FAttaches = std::make_unique<TAttachList>(*this, GetLockProvider(), preprocess);
    return *FAttaches;
}

libpff_item_t* TPSTDetailItem::recipientTable()
{
    if (!FRecipientTableRead) {
        // A null table is a valid outcome, so the pointer alone could not tell "none" from "not
        // read yet".
        FRecipientTableRead = true;
        ErrorSlot slot;
        libpff_item_t* raw = nullptr;
        const int result = item() ? getRecipientsWithoutCopy(item(), &raw, slot.out()) : 0;
        if (result == 1) {
            FRecipientTable.reset(raw);
        } else {
            // Whatever the call left in raw has no other owner here. A result of 0 just means that
            // there is no table; only -1 is recorded as damage.
            PffItemDeleter{}(raw);
            // Unlike attachments, recipients are rows of their table alone.
            if (result == -1)
                FListDamage.errors << QStringLiteral("its recipient table cannot be read%1: its recipients are lost")
                                          .arg(becauseOf(slot.get()));
        }
    }
    return FRecipientTable.get();
}

const ItemRecords& TPSTDetailItem::recipientRecords()
{
    if (!FRecipientRecords)
        FRecipientRecords = std::make_unique<ItemRecords>(ItemRecords::read(recipientTable()));
    return *FRecipientRecords;
}

int TPSTDetailItem::storeCodePage() const
{
    const TItemHost* host = GetLockProvider();
    return host ? host->StoreCodePage() : 0;
}

}  // namespace engine
