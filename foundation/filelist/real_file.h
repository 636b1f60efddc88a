#pragma once
// The file to read for an item of the input list: the item's own path, the
// target of a shortcut, or a temporary copy of a shell item. Temporary copies
// lie in one folder per process, removed with everything in it when the
// process ends.

#include "foundation/filelist/shell_items.h"

#include <QString>

#include <memory>

namespace foundation {

class IFile {
public:
    virtual ~IFile() = default;
    virtual QString DisplayName() const = 0;
    virtual QString FileName() const = 0;
};

class ITempFile : public IFile {};

// A temporary copy of a shell item's content; a copy that is not cached is
// deleted with its last reference.
class TTempFile final : public ITempFile {
public:
    // Cached: the process-wide copy of that item is used (and made once).
    // Otherwise a new copy is made; when the item cannot be read no file is
    // made and the names stay set. Read and write errors throw.
    TTempFile(const TItemIdList& item, bool cached);
    ~TTempFile() override;
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    QString DisplayName() const override { return FDisplayName; }
    QString FileName() const override { return FFileName; }

private:
    bool FCached;
    QString FDisplayName;
    QString FFileName;
    std::shared_ptr<ITempFile> m_shared;  // the cached copy this one stands for
};

class TFile final : public IFile {
public:
    // For the item at fullPath; shellItem when it carries "win_virtual".
    static std::shared_ptr<IFile> Create(const QString& fullPath, const TItemIdList* shellItem);

    QString DisplayName() const override { return FDisplayName; }
    QString FileName() const override { return FFileName; }

private:
    std::shared_ptr<ITempFile> FTempFile;  // keeps the temporary copy alive
    QString FDisplayName;
    QString FFileName;
};

}  // namespace foundation
