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
    QString damage;        // why its own properties cannot be read; empty when they can
};

// The accepted sub folders of a folder item of `file`, in the library's
// order. Why sub folders could not be listed, if any, goes to *error. A
// folder whose own properties cannot be read is still a folder of the
// source: it is kept under the name its parent's folder list gives it, else
// under a stand-in name, and its damage says so (search folders aside,
// which only point at messages held elsewhere).
std::vector<SubFolder> loadSubFolders(libpff_file_t* file, libpff_item_t* folder, QString* error);

}  // namespace engine
