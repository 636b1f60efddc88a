#pragma once
// Base of every object of the OST model that wraps one libpff item.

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

protected:
    mutable ErrorSlot error;
    PffItemPtr fitem;
};

}  // namespace engine
