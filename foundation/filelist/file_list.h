#pragma once
// The ordered list of a run's inputs. Each item is a file or folder name kept
// as (folder number, name part), so that the items of one folder share one
// folder text and the list can be shown relative to a common base folder.
// Paths use "/"; a folder text or path is absolute when it begins with "/".
// Folder and name comparisons are case-sensitive, as the file system is.
//
// Items added with AddTemp are deleted from disk when the list is destroyed.
// A list belongs to the thread that fills and walks it.

#include "foundation/containers/custom_info.h"
#include "foundation/filelist/real_file.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace foundation {

class TFileList;

// Called with an item's data of one name before the item's information is
// released.
using TDestroyCustomInfoRef = std::function<void(void* data)>;

// Signed comparison of the items at two indexes, for Sort.
using TFileListCompare = std::function<int(TFileList& list, int index1, int index2)>;

// What the making of an item said beside it (an archive's links passed
// over), for the run to tell.
struct TFileNote {
    QString fileName;
    QString text;
};

class TFileList {
public:
    TFileList() = default;
    ~TFileList();

    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    int Add(const QString& fileName);
    // bFolder: delete the whole folder that holds fileName, with its content.
    int AddTemp(const QString& fileName, bool bFolder);
    // A folder deleted with all its content when the list is destroyed,
    // without an item of its own.
    void AddTempFolder(const QString& folder);

    // Notes stay, as temporary items do, when the list is cleared: the run
    // that converts what was unpacked tells them (TakeNotes).
    void AddNote(const QString& fileName, const QString& text) { FNotes.append(TFileNote{fileName, text}); }
    QList<TFileNote> TakeNotes() { return std::exchange(FNotes, {}); }

    int Count() const { return int(FList.size()); }
    // Folder text (relative to BasePath when one is set) + name.
    QString GetFile(int index) const;
    // Replaces the name part only; the item stays in its folder.
    void SetFile(int index, const QString& value);
    // The full path: relative items get BasePath in front.
    QString GetPath(int index) const;

    void Delete(int index);
    void Remove(const QString& fileName);
    void Clear();
    // -1 when no item has that path.
    int IndexOF(const QString& filePath) const;
    void Move(int indexFrom, int indexTo);
    // Copies folders, names and BasePath, not the items' named information.
    void Assign(const TFileList& other);

    // Takes the longest folder that all items share as BasePath.
    void FindBasePath();
    const QString& BasePath() const { return FBasePath; }
    void SetBasePath(const QString& value);
    void RemoveBasePath();

    // Items StartIndex .. StartIndex + aCount - 1, clipped to the list; up to
    // the end when that last index is below 0. Full paths when bPaths.
    QStringList GetStringList(bool bPaths, int startIndex = 0, int aCount = -1) const;
    // Quicksort with a middle pivot; not stable.
    void Sort(const TFileListCompare& sortFunc);

    // Whether the extension of any item is in the ";"-separated list
    // ("pst;.ost"), compared without regard to case.
    bool ExtensionExists(const QString& extensions) const;

    // The file to read for an item: a temporary copy for a shell item, the
    // target for a shortcut, else the item's full path.
    std::shared_ptr<IFile> GetRealPath(int index) const;

    // The item's chain of named information, created empty on first use.
    PCustomInfo GetCustomInfo(int index);
    void* GetInfo(int index, const QString& name) const;
    // The old data of that name is disposed.
    void SetInfo(int index, const QString& name, void* value);
    // Releases the item's information (release callbacks, then dispose routines).
    void ClearInfo(int index);
    // Hands each item's chain to the item at the same index of toList, which
    // must be at least as long; this list's items are left without chains.
    void MoveCustomInfo(TFileList& toList);
    TDestroyCustomInfoRef GetOnDestroyCustomInfo(const QString& name) const;
    void SetOnDestroyCustomInfo(const QString& name, TDestroyCustomInfoRef value);

    qint64 Tag() const { return FTag; }
    void SetTag(qint64 tag) { FTag = tag; }
    std::function<void(TFileList&)> OnChange;

    // An item is relative when its folder text does not begin with "/".
    static bool IsRelative(const QString& path) { return !path.startsWith(u'/'); }

private:
    struct TFileRec {
        int PathID = 0;
        QString Name;
        PCustomInfo CustomInfo = nullptr;  // owned; released by releaseInfo
    };
    struct TempItem {
        QString name;
        bool wholeFolder = false;
    };

    const TFileRec& item(int index) const;
    TFileRec& item(int index);
    int folderNumber(const QString& folder);
    QString fullFolder(const QString& folderText) const;
    void releaseInfo(TFileRec& rec);
    void changed();
    void quickSort(int l, int r, const TFileListCompare& compare);

    QList<TFileRec> FList;
    // Full folder (base path in front of a relative text) as added -> number.
    QHash<QString, int> FPaths;
    // Position = folder number; each text ends in "/" or is empty.
    QStringList FPathID;
    QList<TempItem> FDeleted;
    QList<TFileNote> FNotes;
    QString FBasePath;
    qint64 FTag = 0;
    // Release callbacks by information name (lower-cased: names compare
    // without regard to case).
    QHash<QString, TDestroyCustomInfoRef> FOnDestroyCustomInfo;
};

}  // namespace foundation
