#pragma once
// Every message of a store's folder tree (below its IPM subtree) as property
// snapshots, with the folders the converter's folder filter leaves out.

#include "tools/pstdiff/property_snapshot.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pstdiff {

struct StoreItem {
    QString folder;  // folder names below the IPM subtree joined by "/"
    MessageSnapshot message;

    QString messageClass() const;
    QString subject() const;
    // Client submit, else delivery, else creation time; 0 when none.
    std::uint64_t time() const;
    QString description() const;  // folder, subject and class for a report line
};

struct LeftOutFolder {
    QString path;
    QString containerClass;
    int items = 0;
};

struct StoreContents {
    std::vector<StoreItem> items;
    std::vector<LeftOutFolder> leftOut;  // only when the filter was applied
    QStringList problems;                // what could not be read
};

// Reads the store. With applyFilter, folders the converter does not carry are
// listed in leftOut (with their sub folders) rather than read. Throws
// std::runtime_error when the file cannot be opened.
StoreContents readStore(const QString& path, bool applyFilter);

}  // namespace pstdiff
