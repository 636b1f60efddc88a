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

// A folder below a left-out one, which goes with it: its path below that
// folder ("Feeds", "Feeds\Old") and its item count.
struct LeftOutSubFolder {
    QString path;
    int items = 0;
};

// A folder left out on purpose, for the kind of items it holds or for where
// it lies: named to the user with its item count and every folder below it,
// neither an error nor a warning.
struct LeftOutFolder {
    QString name;
    int items = 0;
    QString reason;                            // "task folders are not taken"
    std::vector<LeftOutSubFolder> subFolders;  // depth first
};

// Why acceptFolder leaves the folder out, when that is for the kind of items
// it holds (tasks, notes, journal entries, hidden contacts...); nullopt for a
// folder it takes, and for Outlook's internal folders, which hold nothing of
// the user's.
std::optional<QString> leftOutReason(const FolderFacts& facts);

// "2 items not converted: task folders are not taken", and the same after the
// folder's path ("Tasks: 2 items..."); a folder with sub folders names them
// ("0 items not converted, with its 2 sub-folders (Feeds: 0 items, Inbound:
// 1 item): ...").
QString leftOutWords(const LeftOutFolder& folder);
QString leftOutText(const QString& path, const LeftOutFolder& folder);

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
// which only point at messages held elsewhere). The folders left out for
// what they hold go to *leftOut, when given.
std::vector<SubFolder> loadSubFolders(libpff_file_t* file, libpff_item_t* folder, QString* error,
                                      std::vector<LeftOutFolder>* leftOut = nullptr);

// The folders beside `top` (the folder the store's tree starts from) and
// beside each folder that holds it, down from the file's root folder:
// "Freebusy Data" beside a PST's top, "Root - Public" and the folders beside
// an OST's "IPM_SUBTREE". None of them is converted; each is named by its
// path below the root. Search folders and Outlook's internal folders are not
// among them (see leftOutReason); empty when `top` is the root folder itself
// or is not found near it.
std::vector<LeftOutFolder> foldersBesideTop(libpff_file_t* file, libpff_item_t* top);

}  // namespace engine
