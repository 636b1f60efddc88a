#pragma once
// The path text of an OST folder picked on the folders page, kept with the
// folder's entry of the options' list under the information name
// "folder_path"; the list releases it with the entry.

#include <QString>

namespace engine {

inline const QString kFolderPathInfo = QStringLiteral("folder_path");
inline const QString kPSTFolderInfo = QStringLiteral("pst_folder");

struct TFolderPath {
    QString Path;
};

// A new record holding the text; the entry's list owns it once it is set as
// information "folder_path".
TFolderPath* NewFolderPath(const QString& path);

// Registers the dispose routine of "folder_path"; called once at start-up.
void RegisterFolderPathInfo();

}  // namespace engine
