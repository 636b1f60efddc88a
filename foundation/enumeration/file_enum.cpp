/*
 * Walks folders and lists of paths, handing entries to a client. The walk goes deeper only when
 * the client calls EnumFiles again from its AddFolder, so nested reads share one enumerator's
 * depth, abort flag, current entry and set of visited folders. Files pass the filter and then the
 * filter event before they are reported. The free functions at the end wrap a callback as such a
 * client for a single walk.
 */
#include "foundation/enumeration/file_enum.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace foundation {

namespace {

// Keeps the enumerator's depth and current entry right when a client
// callback throws through a folder read.
class FolderReadScope {
public:
    FolderReadScope(int& depth, const QFileInfo*& searchRec) : m_depth(depth), m_searchRec(searchRec) { ++m_depth; }
    ~FolderReadScope()
    {
        // Runs on return, break and exception alike, so the pointer cannot outlive the entry it
        // points to.
        m_searchRec = nullptr;
        --m_depth;
    }
    FolderReadScope(const FolderReadScope&) = delete;
    FolderReadScope& operator=(const FolderReadScope&) = delete;

private:
    int& m_depth;
    const QFileInfo*& m_searchRec;
};

}  // namespace

TFileEnum::TFileEnum(IFileEnumClient& client) : m_client(client), m_resolveShortcut(ResolveShortcut) {}

bool TFileEnum::isAccepted(const QString& path) const
{
    bool accept = m_filter == nullptr || m_filter->IsValidFile(path);
    // The event is asked even about a file the filter refused, and its answer is the one returned.
    if (m_onFilterItem)
        m_onFilterItem(path, accept);
    return accept;
}

bool TFileEnum::isShortcut(const QString& path) const
{
    return IsFileExt(path, QStringLiteral(".lnk"));
}

QString TFileEnum::shortcutTarget(const QString& path) const
{
    return m_resolveShortcut ? m_resolveShortcut(path) : QString();
}

bool TFileEnum::markVisited(const QString& folder)
{
    struct stat st {};
    if (::stat(sys::EncodeFileName(folder).constData(), &st) != 0)
        return true;  // cannot be opened either; reading it finds nothing
    // stat follows links, so a link and its folder give the same pair; emplace reports false for a
    // pair already in the set.
    return m_visited.emplace(st.st_dev, st.st_ino).second;
}

void TFileEnum::EnumFiles(const QString& folder)
{
    // Shell namespace paths ("::{...}") have no counterpart here.
    if (folder.startsWith(QLatin1String("::{")))
        return;
    m_abort = false;
    if (!markVisited(folder))
        return;
    if (m_onProgress) {
        bool cancel = false;
        m_onProgress(folder, cancel);
        if (cancel) {
            // Nothing resets this flag, so Canceled() stays true for the rest of the enumerator's
            // life.
            m_canceled = true;
            return;
        }
    }

    // Created after the early returns, so a skipped or cancelled folder leaves the depth
    // unchanged.
    const FolderReadScope scope(m_recurseLevel, m_searchRec);
    // The entries by their bytes: QDirIterator would hand a name that is
    // not UTF-8 on with U+FFFD, naming another file or none.
    for (const QString& name : sys::folderEntries(folder)) {
        QString full = AddTrailingDelimiter(folder) + name;
        // Describes the entry as found here, even when full is later replaced by a shortcut's
        // target.
        const QFileInfo info(full);
        QString target = full;
        bool isFolder = sys::isFolderName(full);
        // A shortcut to a folder is reported under the target's path. A shortcut to a file is
        // filtered by its target but keeps its own path: "x.lnk" leading to "/d/a.pst" passes a
        // "pst" filter and is reported as "x.lnk".
        if (m_flags.testFlag(TFileEnumFlagType::feResolveShortcuts) && !isFolder && isShortcut(full)) {
            target = shortcutTarget(full);
            if (sys::isFolderName(target)) {
                isFolder = true;
                full = target;
            }
        }

        m_searchRec = &info;
        // Set again for each entry, because a nested read leaves its own folder here.
        m_currentFolder = folder;
        if (isFolder ||
            (m_flags.testFlag(TFileEnumFlagType::feZipAsFolders) && IsFileExt(full, QStringLiteral(".zip"))))
            m_client.AddFolder(*this, AddTrailingDelimiter(full));
        else if (isAccepted(target))
            m_client.AddFile(*this, full);  // a shortcut by its own path
        m_searchRec = nullptr;
        // An abort made in a nested read is still set when control returns here, so the enclosing
        // loop stops as well.
        if (m_abort)
            break;
    }
}

void TFileEnum::EnumFiles(const QStringList& files)
{
    m_abort = false;
    for (const QString& entry : files) {
        if (m_abort)
            break;
        // Each list entry starts its own walk: its folder is read at depth 1, which
        // CurrentRecurseLevel gives as 0.
        m_recurseLevel = 0;
        QString path = entry;
        // Shortcuts named in the list are followed whatever the flags say, and the target's path
        // is the one reported.
        if (isShortcut(path))
            path = RemoveTrailingDelimiter(shortcutTarget(path));
        const QFileInfo info(path);
        if (sys::isFolderName(path)) {
            EnumFiles(AddTrailingDelimiter(path));
        } else if (m_flags.testFlag(TFileEnumFlagType::feProcessZip) && IsFileExt(path, QStringLiteral(".zip"))) {
            continue;
        } else if (isAccepted(path) && sys::isFileName(path)) {
            m_searchRec = &info;
            m_currentFolder = path;
            // No FolderReadScope covers this call, so the pointer to the local info must be
            // cleared by hand before the exception goes on.
            try {
                m_client.AddFile(*this, path);
            } catch (...) {
                m_searchRec = nullptr;
                throw;
            }
            m_searchRec = nullptr;
        }
    }
}

namespace {

class TEnumListClient final : public IFileEnumClient {
public:
    explicit TEnumListClient(const TEnumProc& proc) : m_proc(proc) {}
    void AddFile(IFileEnum& enumerator, const QString& fileName) override { m_proc(enumerator, fileName, false); }
    void AddFolder(IFileEnum& enumerator, const QString& folder) override { m_proc(enumerator, folder, true); }

private:
    // A reference, not a copy: the callback must outlive this client.
    const TEnumProc& m_proc;
};

}  // namespace

bool EnumFiles(const QString& path, const TEnumProc& proc, const TFileFilter* filter)
{
    TEnumListClient client(proc);
    // The enumerator keeps a reference to the client, so the client is declared first and
    // destroyed last.
    TFileEnum enumerator(client);
    enumerator.SetFilter(filter);
    enumerator.EnumFiles(AddTrailingDelimiter(path));
    return !enumerator.Canceled();
}

bool EnumFiles(const QString& path, const TEnumProc& proc, const QString& ext)
{
    if (ext.isEmpty())
        return EnumFiles(path, proc, static_cast<const TFileFilter*>(nullptr));
    // The enumerator only borrows the filter; as a local it lives until the whole walk has
    // returned.
    const TFileFilter filter(ext);
    return EnumFiles(path, proc, &filter);
}

}  // namespace foundation
