/*
 * Finds what a parent's hierarchy table records about one sub folder: the parent's node id is
 * turned into the table's id, and the rows are searched for the folder's own id.
 */
#include "engine/ost/hierarchy_row.h"

#include "engine/ost/entry_readers.h"
#include "engine/ost/pff_handles.h"
#include "platform/mapi_tags/property_tags.h"

namespace engine {

namespace {

constexpr std::uint32_t kNodeKindBits = 0x1F;

}  // namespace

NodeKind nodeKind(std::uint32_t nodeId)
{
    // Id 0 yields kind 0, which no enumerator names.
    return static_cast<NodeKind>(nodeId & kNodeKindBits);
}

// The parent's id and the table's differ only in the low five bits: parent 0x8022 becomes 0x8020,
// then table 0x802D.
std::optional<HierarchyRow> readHierarchyRow(libpff_file_t* file, std::uint32_t parentId, std::uint32_t folderId)
{
    if (!file || parentId == 0 || folderId == 0)
        return std::nullopt;
    // libpff reads a table node given by its id as an item whose record sets
    // are the table's rows.
    const std::uint32_t tableId = (parentId & ~kNodeKindBits) | static_cast<std::uint32_t>(NodeKind::HierarchyTable);
    ErrorSlot error;
    libpff_item_t* raw = nullptr;
    if (libpff_file_get_item_by_identifier(file, tableId, &raw, error.out()) != 1) {
        PffItemDeleter{}(raw);
        return std::nullopt;
    }
    PffItemPtr table(raw);
    int rows = 0;
    if (libpff_item_get_number_of_record_sets(table.get(), &rows, error.out()) != 1)
        return std::nullopt;
    for (int row = 0; row < rows; ++row) {
        if (readEntry32(table.get(), row, mapi::PidTagLtpRowId.id) != folderId)
            continue;
        const std::optional<QString> name = tryReadEntryUTF16(table.get(), row, mapi::PidTagDisplayName.id);
        // A matching row without a readable name ends the search; an empty name that can be read
        // is returned for the caller to judge.
        if (!name)
            return std::nullopt;
        return HierarchyRow{trimmedName(*name), ReadEntryUTF8(table.get(), row, mapi::PidTagContainerClass.id)};
    }
    return std::nullopt;
}

}  // namespace engine
