/*
 * Keeps an ordered list of files, each stored as a folder number and a name, so items of one
 * folder share its text. FPathID holds the folder texts by number, and FPaths finds a number from
 * the full folder. A base path may be cut from the folder texts; GetFile then gives the shortened
 * form and GetPath the full one. Items can also carry named custom data, released through
 * callbacks registered by name. Files and folders added as temporary are removed from disk when
 * the list is destroyed.
 */
#include "foundation/filelist/file_list.h"

#include "foundation/containers/value_hashes.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "platform/system/file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <string>

namespace foundation {

namespace {

// The list splits at "/" only: "\" is an ordinary character of a file name
// here, unlike in the general path helpers that also read Windows-style text.
// Up to and including the last "/"; empty when there is none.
QString folderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString namePart(const QString& path)
{
    // Without a "/" lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

[[noreturn]] void indexError(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

TFileList::~TFileList()
{
    // Custom data is released first, so its callbacks run while the temporary files still exist.
    // Clear leaves FDeleted alone, so clearing a list does not remove files from disk.
    Clear();
    // Failures are ignored: the temporary copies are ours and best-effort.
    for (const TempItem& t : FDeleted) {
        if (t.wholeFolder) {
            // The folder holding the name is removed: "/t/x/a.pst" removes "/t/x/". A bare name
            // has no folder part and removes nothing.
            const QString folder = folderPart(t.name);
            // By the entries' bytes: an unpacked archive may hold names
            // that are not UTF-8, which QDir would not find to remove.
            if (!folder.isEmpty())
                DeleteFolderTree(folder, true, true);
        } else {
            sys::removeName(t.name);
        }
    }
}

const TFileList::TFileRec& TFileList::item(int index) const
{
    if (index < 0 || index >= FList.size())
        indexError(index);
    return FList[index];
}

TFileList::TFileRec& TFileList::item(int index)
{
    if (index < 0 || index >= FList.size())
        indexError(index);
    return FList[index];
}

int TFileList::folderNumber(const QString& folder)
{
    // Keyed by the full folder, so that a later base path does not make a
    // relative key name another folder.
    const QString key = fullFolder(folder);
    // With the base "/a/", both "b/" and "/a/b/" have the key "/a/b/" and so share one number.
    const auto found = FPaths.constFind(key);
    if (found != FPaths.constEnd())
        return found.value();
    // The number is the position in FPathID. Deleting an item leaves its folder here, so the
    // numbers held by other items stay valid.
    FPathID.append(folder);
    const int number = int(FPathID.size() - 1);
    FPaths.insert(key, number);
    return number;
}

int TFileList::Add(const QString& fileName)
{
    TFileRec rec;
    rec.PathID = folderNumber(folderPart(fileName));
    rec.Name = namePart(fileName);
    FList.append(std::move(rec));
    return Count() - 1;
}

int TFileList::AddTemp(const QString& fileName, bool bFolder)
{
    // Queued apart from the list item: removing the item later does not cancel the deletion.
    FDeleted.append(TempItem{fileName, bFolder});
    return Add(fileName);
}

void TFileList::AddTempFolder(const QString& folder)
{
    // The closing "/" makes folderPart in the destructor return this folder and not its parent.
    if (!folder.isEmpty())
        FDeleted.append(TempItem{folder.endsWith(u'/') ? folder : folder + u'/', true});
}

QString TFileList::GetFile(int index) const
{
    const TFileRec& rec = item(index);
    return FPathID.at(rec.PathID) + rec.Name;
}

void TFileList::SetFile(int index, const QString& value)
{
    // Only the name changes; a folder in value is dropped. Setting "/x/b.txt" on "/a/a.txt" gives
    // "/a/b.txt".
    item(index).Name = namePart(value);
}

QString TFileList::GetPath(int index) const
{
    const QString file = GetFile(index);
    return IsRelative(file) ? FBasePath + file : file;
}

void TFileList::releaseInfo(TFileRec& rec)
{
    if (!rec.CustomInfo)
        return;
    PCustomInfo chain = rec.CustomInfo;
    // Detached before the callbacks run, so the item no longer refers to data that is being
    // released.
    rec.CustomInfo = nullptr;
    // Goes through the registered names, not the chain: data under a name without a callback is
    // passed to no one, and null data is skipped.
    for (auto it = FOnDestroyCustomInfo.cbegin(); it != FOnDestroyCustomInfo.cend(); ++it) {
        if (void* data = GetCustomInfoData(chain, it.key()); data && it.value())
            it.value()(data);
    }
    FreeCustomInfo(chain);
    delete chain;
}

PCustomInfo TFileList::GetCustomInfo(int index)
{
    TFileRec& rec = item(index);
    // The chain is made on first use, which lets SetInfo write to an item that had none. GetInfo
    // creates nothing.
    if (!rec.CustomInfo)
        rec.CustomInfo = NewCustomInfo(QString(), nullptr);
    return rec.CustomInfo;
}

void* TFileList::GetInfo(int index, const QString& name) const
{
    return GetCustomInfoData(item(index).CustomInfo, name);
}

void TFileList::SetInfo(int index, const QString& name, void* value)
{
    SetCustomInfoData(GetCustomInfo(index), name, value);
}

void TFileList::ClearInfo(int index)
{
    releaseInfo(item(index));
}

void TFileList::MoveCustomInfo(TFileList& toList)
{
    for (int i = 0; i < Count(); ++i) {
        // Items are paired by index, so toList needs at least as many items as this list; a
        // shorter one throws when its end is reached, after the earlier items have moved.
        TFileRec& target = toList.item(i);
        // The target's own information would otherwise be lost without release.
        toList.releaseInfo(target);
        target.CustomInfo = FList[i].CustomInfo;
        // The chain must have one owner, or both lists would free it. From now on the callbacks of
        // toList release it.
        FList[i].CustomInfo = nullptr;
    }
}

TDestroyCustomInfoRef TFileList::GetOnDestroyCustomInfo(const QString& name) const
{
    return FOnDestroyCustomInfo.value(name.toLower());
}

void TFileList::SetOnDestroyCustomInfo(const QString& name, TDestroyCustomInfoRef value)
{
    // Names are kept in lower case, so registering and asking ignore case; a second registration
    // replaces the first.
    FOnDestroyCustomInfo.insert(name.toLower(), std::move(value));
}

bool TFileList::ExtensionExists(const QString& extensions) const
{
    TWideStringHash mask;
    mask.LoadFileMask(extensions);
    // Files without an extension never match, and an empty mask matches nothing, unlike
    // TFileFilter, where an empty list accepts all.
    for (int i = 0; i < Count(); ++i) {
        const QString ext = ExtractFileExt(FList[i].Name);
        if (!ext.isEmpty() && mask.Exists(ext))
            return true;
    }
    return false;
}

std::shared_ptr<IFile> TFileList::GetRealPath(int index) const
{
    // Null unless data was stored under this name; the item's path is passed on in either case.
    const auto* shellItem = static_cast<const TItemIdList*>(GetInfo(index, QStringLiteral("win_virtual")));
    return TFile::Create(GetPath(index), shellItem);
}

void TFileList::Delete(int index)
{
    // Released before the record goes, since the record holds the pointer to the data. The index
    // is checked here too, so a bad one throws before anything changes.
    releaseInfo(item(index));
    FList.removeAt(index);
}

void TFileList::Remove(const QString& fileName)
{
    const int index = IndexOF(fileName);
    if (index >= 0)
        Delete(index);
}

void TFileList::Clear()
{
    FBasePath.clear();
    // The records do not free their data themselves, so this must come before the list is emptied.
    for (TFileRec& rec : FList)
        releaseInfo(rec);
    FList.clear();
    FPathID.clear();
    FPaths.clear();
}

int TFileList::IndexOF(const QString& filePath) const
{
    // Folders are compared as full paths: items added after a base was set
    // keep their absolute folder text, and a path outside the base can still
    // name one of them.
    const QString folder = fullFolder(folderPart(filePath));
    int pathId = -1;
    for (qsizetype f = 0; f < FPathID.size(); ++f) {
        if (fullFolder(FPathID.at(f)) == folder) {
            pathId = int(f);
            break;
        }
    }
    if (pathId < 0)
        return -1;
    const QString name = namePart(filePath);
    for (int i = 0; i < FList.size(); ++i) {
        // Names must match exactly, including case; of several equal items the first is returned.
        if (FList[i].PathID == pathId && FList[i].Name == name)
            return i;
    }
    return -1;
}

QString TFileList::fullFolder(const QString& folderText) const
{
    return IsRelative(folderText) ? FBasePath + folderText : folderText;
}

void TFileList::Move(int indexFrom, int indexTo)
{
    // Positions out of range are ignored here, while item() throws for them.
    if (indexFrom == indexTo || indexFrom < 0 || indexTo < 0 || indexFrom >= Count() || indexTo >= Count())
        return;
    FList.move(indexFrom, indexTo);
}

void TFileList::Assign(const TFileList& other)
{
    Clear();
    FPathID = other.FPathID;
    FPaths = other.FPaths;
    // Custom data is left out, as two lists holding one chain would both free it. The temporary
    // entries are not copied either, so the files remain the other list's to delete.
    for (const TFileRec& rec : other.FList)
        FList.append(TFileRec{rec.PathID, rec.Name});
    FBasePath = other.FBasePath;
    changed();
}

void TFileList::FindBasePath()
{
    if (!FBasePath.isEmpty() || FPathID.isEmpty())
        return;
    QString candidate = FPathID.first();
    for (qsizetype f = 1; f < FPathID.size() && !candidate.isEmpty(); ++f) {
        const QString& text = FPathID.at(f);
        const qsizetype common = qMin(candidate.size(), text.size());
        qsizetype diff = 0;
        while (diff < common && candidate.at(diff) == text.at(diff))
            ++diff;
        // Cuts back to the last whole folder: "/a/bc/" and "/a/bd/" differ at position 4, which
        // leaves "/a/b" and then "/a/".
        if (diff < common) {
            candidate.truncate(diff);
            while (!candidate.isEmpty() && !candidate.endsWith(u'/'))
                candidate.chop(1);
        } else if (text.size() < candidate.size()) {
            // The shorter text is itself the start of the candidate: "/a/b/" followed by "/a/"
            // gives "/a/".
            candidate = text;
        }
    }
    // The root alone is no common folder worth showing the items relative to.
    if (!candidate.isEmpty() && candidate != QStringLiteral("/")) {
        FBasePath = candidate;
        // Every folder starts with the candidate, so cutting by length is enough. The base folder
        // itself becomes empty, and its items show as bare names.
        for (QString& text : FPathID)
            text.remove(0, candidate.size());
    }
    changed();
}

void TFileList::RemoveBasePath()
{
    if (FBasePath.isEmpty())
        return;
    for (QString& text : FPathID) {
        // Folders that are still absolute lie outside the base or were added after it was set;
        // they are already complete.
        if (IsRelative(text))
            text.prepend(FBasePath);
    }
    FBasePath.clear();
}

void TFileList::SetBasePath(const QString& value)
{
    // The old base goes back first, so that the new one is compared with full folders. Otherwise
    // "b/" from the old base would be read as lying under the new one.
    RemoveBasePath();
    FBasePath = AddTrailingDelimiter(value);
    if (!FBasePath.isEmpty()) {
        for (QString& text : FPathID) {
            // With "/a/" as the base, "/a/b/" becomes "b/" while "/c/" stays absolute.
            if (text.startsWith(FBasePath))
                text.remove(0, FBasePath.size());
        }
    }
    changed();
}

QStringList TFileList::GetStringList(bool bPaths, int startIndex, int aCount) const
{
    QStringList out;
    // Worked out in 64 bits so that a large start and count cannot overflow. An end outside the
    // list means up to the last item: with 4 items, start 2 and count 3 give 4, which is lowered
    // to 3.
    qint64 last = qint64(startIndex) + aCount - 1;
    if (last < 0 || last >= Count())
        last = Count() - 1;
    for (qint64 i = qMax(startIndex, 0); i <= last; ++i)
        out.append(bPaths ? GetPath(int(i)) : GetFile(int(i)));
    return out;
}

void TFileList::quickSort(int l, int r, const TFileListCompare& compare)
{
    while (l < r) {
        int i = l;
        int j = r;
        // The pivot is kept as a position because compare takes positions in the list, not items.
        int p = (l + r) / 2;
        do {
            // The scans have no bounds check; they stop at the pivot or at an item already
            // swapped. compare must therefore be consistent and return 0 for an item against
            // itself.
            while (compare(*this, i, p) < 0)
                ++i;
            while (compare(*this, j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j) {
                    // For 3, 1, 2 the pivot is the 1 at position 1. The scans stop at 0 and 1, and
                    // the swap gives 1, 3, 2 with the pivot now at 0.
                    FList.swapItemsAt(i, j);
                    // The pivot moves with the swap.
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            quickSort(l, j, compare);
        // The right part is sorted by the next round of the loop, so only the left part costs a
        // recursive call.
        l = i;
    }
}

void TFileList::Sort(const TFileListCompare& sortFunc)
{
    // Whole records are swapped, so folder numbers and custom data travel with their items. Equal
    // items may change their order.
    if (Count() > 1)
        quickSort(0, Count() - 1, sortFunc);
}

void TFileList::changed()
{
    // Assign, FindBasePath and SetBasePath report through here; Add, Delete, Move and Sort do not.
    if (OnChange)
        OnChange(*this);
}

}  // namespace foundation
