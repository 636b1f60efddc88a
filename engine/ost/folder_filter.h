#pragma once
// Which sub folders of a store the model shows: folders of mail, contacts and
// appointments, but not the internal folders Outlook keeps beside them
// (search roots, "MS-OLK" sync folders, empty "IPM" containers), nor tasks,
// notes and journals, which the converter does not carry.

#include "engine/ost/pff_handles.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

enum class SubFolderKind : std::uint8_t { Mail, Contact, Appointment };

struct FolderFacts {
    std::optional<std::uint8_t> itemType;  // libpff_folder_get_type; nullopt when it failed
    QString containerClass;                // empty when missing
    std::optional<QString> name;           // nullopt when unreadable
    int subFolderCount = 0;                // 0 when it cannot be read
};

// The kind of folder to create, or nullopt to leave it out.
std::optional<SubFolderKind> acceptFolder(const FolderFacts& facts);
// What acceptFolder looks at, read from a folder item.
FolderFacts readFolderFacts(libpff_item_t* folder);

struct SubFolder {
    PffItemPtr item;
    SubFolderKind kind;
    QString fallbackName;  // set when its own name cannot be read
};

// The accepted sub folders of a folder item, in the library's order. Why sub
// folders could not be read, if any, goes to *error. A folder whose name is
// unreadable but that holds something is kept under a stand-in name (and
// that is said in *error too).
std::vector<SubFolder> loadSubFolders(libpff_item_t* folder, QString* error);

}  // namespace engine
