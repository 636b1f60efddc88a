#pragma once
// What a store holds as the program's reader sees it: the item count of
// every folder by its path below the root ("Inbox\Sub").

#include <QMap>
#include <QString>

#include <filesystem>

namespace app_test {

// Empty when the file cannot be opened.
QMap<QString, int> folderItemCounts(const std::filesystem::path& file);

// The items of every folder the program converts, with the attachments and
// recipient rows libpff lists of them (a list it cannot read counts none);
// all 0 when the file cannot be opened.
struct StoreTotals {
    int items = 0;
    int attachments = 0;
    int recipients = 0;
};
StoreTotals storeTotals(const std::filesystem::path& file);

}  // namespace app_test
