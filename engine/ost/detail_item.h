#pragma once
// Base of the message objects (mails, meetings, contacts, embedded mails).
// A message object belongs to the slot of its folder: callers borrow it from
// TPSTFolder::GetItem and give it back with Free() or Release(); they never
// delete it. An embedded mail belongs to its attachment.

#include "engine/ost/item_host.h"
#include "engine/ost/libpff_overrides/message_sub_nodes.h"
#include "engine/ost/pst_item.h"

#include <QStringList>

#include <atomic>
#include <memory>

namespace engine {

class TAttachList;

class TPSTDetailItem : public TPSTItem {
public:
    // Borrows the owner folder (null for an embedded mail).
    TPSTDetailItem(TItemHost* owner, PffItemPtr item, int index);
    ~TPSTDetailItem() override;

    TItemHost* Owner() const { return FOwner; }
    int index() const { return FIndex; }
    bool HasAttaches() const { return FHasAttaches; }

    // The folder whose file lock guards this item.
    virtual TItemHost* GetLockProvider() const { return FOwner; }
    virtual void AddRef();
    // Adds delta to the holders' count; at 0 or below the object frees itself
    // unless its folder is cached. The object may be gone on return.
    virtual void Release(int delta);
    // Frees the object now (empties its folder slot). Gone on return.
    virtual void Free();
    virtual void ResolveFields();
    int refCount() const { return FRefCount.load(); }

    void Lock();
    void Unlock();

    // The attachments; the first call fixes whether containers are expanded.
    TAttachList& Attaches(bool preprocess);
    // Whether Attaches has made the list.
    bool attachListMade() const { return FAttaches != nullptr; }
    // How many attachments the message holds as stored, read once: from its
    // attachment table, or, when that cannot be read, from its own sub nodes
    // (which the list's damage then says).
    int storedAttachmentCount();
    // The library's attachment at that index of the stored list, as
    // libpff_message_get_attachment gives it (the caller holds the lock):
    // the one after the attachment taken last is a step away.
    int storedAttachment(int index, libpff_item_t** attachment, libpff_error_t** error);

    // What the source lost of this item's attachment and recipient lists, as
    // far as they were read: a list rebuilt without its table is a warning,
    // a list lost an error; each text says which list and what became of it.
    struct ListDamage {
        QStringList warnings;
        QStringList errors;
    };
    const ListDamage& listDamage() const { return FListDamage; }

    // The code page the file this item was read from declares; 0 when it
    // declares none or the item has no folder.
    int storeCodePage() const;

    // The library's recipient table of the message, read once for all who
    // read recipients (the converter's fields and the carry-over); null
    // when the message has none that can be read.
    libpff_item_t* recipientTable();
    // The rows of that table, read once; none without a table.
    const ItemRecords& recipientRecords();

protected:
    TItemHost* FOwner;
    int FIndex;
    std::atomic<int> FRefCount{0};
    std::unique_ptr<TAttachList> FAttaches;
    bool FHasAttaches = false;

private:
    int FStoredAttachments = -1;
    AttachmentCursor FAttachmentCursor;
    ListDamage FListDamage;
    PffItemPtr FRecipientTable;
    bool FRecipientTableRead = false;
    std::unique_ptr<ItemRecords> FRecipientRecords;  // goes before the table
};

}  // namespace engine
