#pragma once
// What a folder's parent keeps of it: the row of the parent's hierarchy
// table, which repeats the folder's name and container class. A folder whose
// own properties are lost to a damaged block is still known by it.

#include "engine/ost/libpff_api.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace engine {

// The kinds of node a node id names (its low five bits, [MS-PST] 2.2.2.1).
enum class NodeKind : std::uint8_t {
    Folder = 0x02,
    SearchFolder = 0x03,
    Message = 0x04,
    Attachment = 0x05,
    HierarchyTable = 0x0D
};
NodeKind nodeKind(std::uint32_t nodeId);

struct HierarchyRow {
    QString name;
    QString containerClass;  // empty when the row holds none
};

// The row of folder `folderId` in the hierarchy table of folder `parentId`;
// nullopt when that table cannot be read or holds no row for it.
std::optional<HierarchyRow> readHierarchyRow(libpff_file_t* file, std::uint32_t parentId, std::uint32_t folderId);

}  // namespace engine
