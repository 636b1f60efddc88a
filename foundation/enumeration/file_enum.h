#pragma once
// The file enumerator over the local file system.

#include "foundation/enumeration/file_enum_interface.h"

#include <set>
#include <utility>

#include <sys/types.h>

namespace foundation {

class TFileEnum final : public IFileEnum {
public:
    // The target path stored in a shortcut file; empty when it cannot be read.
    using ShortcutResolver = std::function<QString(const QString& shortcutFile)>;

    // client must outlive the enumerator.
    explicit TFileEnum(IFileEnumClient& client);
    TFileEnum(const TFileEnum&) = delete;
    TFileEnum& operator=(const TFileEnum&) = delete;

    // ResolveShortcut of the file helpers unless set.
    void setShortcutResolver(ShortcutResolver resolver) { m_resolveShortcut = std::move(resolver); }

    TLoadProgressEvent GetOnProgress() const override { return m_onProgress; }
    void SetOnProgress(TLoadProgressEvent event) override { m_onProgress = std::move(event); }
    const TFileFilter* GetFilter() const override { return m_filter; }
    void SetFilter(const TFileFilter* filter) override { m_filter = filter; }
    TFilterItemEvent GetOnFilterItem() const override { return m_onFilterItem; }
    void SetOnFilterItem(TFilterItemEvent event) override { m_onFilterItem = std::move(event); }
    IFileEnumClient& GetClient() const override { return m_client; }
    TFileEnumFlags GetFlags() const override { return m_flags; }
    void SetFlags(TFileEnumFlags flags) override { m_flags = flags; }

    void EnumFiles(const QString& folder) override;
    void EnumFiles(const QStringList& files) override;

    void Abort() override { m_abort = true; }
    const QFileInfo* CurrentSearchRec() const override { return m_searchRec; }
    int CurrentRecurseLevel() const override { return m_recurseLevel > 0 ? m_recurseLevel - 1 : 0; }
    QString CurrentFolder() const override { return m_currentFolder; }
    bool Canceled() const override { return m_canceled; }

private:
    bool isAccepted(const QString& path) const;
    bool isShortcut(const QString& path) const;
    QString shortcutTarget(const QString& path) const;
    // Records the folder; false when it was read before.
    bool markVisited(const QString& folder);

    IFileEnumClient& m_client;
    const TFileFilter* m_filter = nullptr;
    TLoadProgressEvent m_onProgress;
    TFilterItemEvent m_onFilterItem;
    ShortcutResolver m_resolveShortcut;
    // Folders read, by device and inode: two names of one folder (a link, a
    // shortcut) are one folder, and a link cycle ends.
    std::set<std::pair<dev_t, ino_t>> m_visited;
    const QFileInfo* m_searchRec = nullptr;
    QString m_currentFolder;
    int m_recurseLevel = 0;
    bool m_abort = false;
    bool m_canceled = false;
    TFileEnumFlags m_flags = TFileEnumFlagType::feResolveShortcuts;
};

// Calls proc for every entry of the top folder path (ending in "/"): proc
// (enumerator, name, isFolder) may descend by calling enumerator.EnumFiles.
using TEnumProc = std::function<void(IFileEnum& enumerator, const QString& name, bool isFolder)>;

// With a non-empty ext, files are filtered by that extension list. Both
// return false when a progress event cancelled the walk.
bool EnumFiles(const QString& path, const TEnumProc& proc, const QString& ext);
bool EnumFiles(const QString& path, const TEnumProc& proc, const TFileFilter* filter);

}  // namespace foundation
