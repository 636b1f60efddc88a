#include "engine/ost/detail_item.h"

#include "engine/ost/attach_list.h"

namespace engine {

TPSTDetailItem::TPSTDetailItem(TItemHost* owner, PffItemPtr item, int index)
    : TPSTItem(std::move(item)), FOwner(owner), FIndex(index)
{
}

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
    ErrorSlot slot;
    int count = 0;
    FHasAttaches = item() && libpff_message_get_number_of_attachments(item(), &count, slot.out()) == 1 && count > 0;
}

void TPSTDetailItem::Lock()
{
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
        FRecipientTableRead = true;
        ErrorSlot slot;
        libpff_item_t* raw = nullptr;
        if (item() && libpff_message_get_recipients(item(), &raw, slot.out()) == 1)
            FRecipientTable.reset(raw);
        else
            PffItemDeleter{}(raw);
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
