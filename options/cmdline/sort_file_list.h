#pragma once
// The files found in one folder of a source scan, kept with what the chosen
// order needs (name, modification time or the number in the name) and
// appended to the source list in that order.

#include "foundation/filelist/file_list.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <vector>

namespace options {

// Values as the "sort" key's aliases give them (u, n, d, s).
enum TSortCriteria : int { scUnsorted = 0, scName = 1, scDate = 2, scNumbers = 3 };

class TSortFileList {
public:
    explicit TSortFileList(TSortCriteria criteria) : FCriteria(criteria) {}

    // filePath: the file's full path; searchRec: what the folder scan found.
    void Add(const QString& filePath, const QFileInfo& searchRec);
    // The same from what a scan of the folder's own bytes found: the name
    // as it stands in the folder and its modification time.
    void Add(const QString& filePath, const QString& name, const QDateTime& modified);
    void Sort();
    // Sorts, then appends every path to list in order.
    void AssignTo(foundation::TFileList& list);
    void Clear() { FFiles.clear(); }
    int Count() const { return int(FFiles.size()); }

    // The number formed by all decimal digits of name in order; 0 when there
    // are none or it does not fit a signed 32-bit number.
    static std::int32_t Nums(const QString& name);

private:
    struct TInfo {
        QString Path;
        QString Name;
        QDateTime Date;
        std::int32_t Nums = 0;
    };

    std::vector<TInfo> FFiles;
    TSortCriteria FCriteria;
};

}  // namespace options
