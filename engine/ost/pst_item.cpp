/*
 * Owns one libpff item and reads from it on demand.
 */
#include "engine/ost/pst_item.h"

namespace engine {

TPSTItem::TPSTItem(PffItemPtr item) : fitem(std::move(item)) {}

TPSTItem::~TPSTItem() = default;

std::uint32_t TPSTItem::ID() const
{
    uint32_t identifier = 0;
    if (!fitem || libpff_item_get_identifier(fitem.get(), &identifier, error.out()) != 1)
        return 0;
    return identifier;
}

const ItemRecords& TPSTItem::records() const
{
    // Kept until forgetRecords, so repeated calls cost no further library read.
    if (!frecords)
        frecords = std::make_unique<ItemRecords>(ItemRecords::read(fitem.get()));
    return *frecords;
}

}  // namespace engine
