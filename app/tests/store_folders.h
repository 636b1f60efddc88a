#pragma once
// What a store holds as the program's reader sees it: the item count of
// every folder by its path below the root ("Inbox\Sub").

#include <QMap>
#include <QString>

#include <filesystem>

namespace app_test {

// Empty when the file cannot be opened.
QMap<QString, int> folderItemCounts(const std::filesystem::path& file);

}  // namespace app_test
