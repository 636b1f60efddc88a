#pragma once
// Base of every object of the OST model that wraps one libpff item.

#include "engine/ost/item_records.h"
#include "engine/ost/pff_handles.h"

#include <cstdint>

namespace engine {

class TPSTItem {
public:
    // Takes ownership of the item (may be null: an object without library item).
    explicit TPSTItem(PffItemPtr item);
    virtual ~TPSTItem();
    TPSTItem(const TPSTItem&) = delete;
    TPSTItem& operator=(const TPSTItem&) = delete;

    libpff_item_t* item() const { return fitem.get(); }
    // The item's node identifier; 0 when there is none.
    std::uint32_t ID() const;
    // The item's properties, read from the library once, on first use: all
    // that is taken of the item is taken from them.
    const ItemRecords& records() const;

protected:
    // Before the library item is replaced: what was read of it goes with it.
    void forgetRecords() { frecords.reset(); }

    mutable ErrorSlot error;
    PffItemPtr fitem;

private:
    mutable std::unique_ptr<ItemRecords> frecords;  // goes before the item
};

}  // namespace engine
