/*
 * Turns an item of the input list into a path that can be opened. TFile::Create takes the item's
 * own path, or that of a fresh TTempFile for a shell item, and then follows a shortcut. Uncached
 * copies are streamed into a folder the process-wide store makes on first need; cached ones come
 * from the store's table.
 */
#include "foundation/filelist/real_file.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"

#include <QFile>
#include <QHash>

#include <stdexcept>

namespace foundation {

namespace {

constexpr qint64 kCopyBlock = 1048576;

// The process's temporary copies of shell items and the folder they lie in.
class TTempStore {
public:
    ~TTempStore()
    {
        // The copies go first, so that those with no other holder remove their own files before
        // the folder is deleted.
        m_files.clear();
        if (!m_folder.isEmpty())
            DeleteFolderTree(m_folder, true, true);
    }
    QString folder()
    {
        if (m_folder.isEmpty())
            m_folder = UniqueTempFolder(QStringLiteral("$$$"));
        return m_folder;
    }
    std::shared_ptr<ITempFile> copyOf(const TItemIdList& item)
    {
        // The reference stays valid while the copy is made, since the uncached constructor only
        // asks the store for its folder and adds nothing to m_files. If that constructor throws,
        // the entry stays null and the next call tries again.
        std::shared_ptr<ITempFile>& copy = m_files[item.bytes];
        if (!copy)
            copy = std::make_shared<TTempFile>(item, false);
        return copy;
    }

private:
    QString m_folder;
    QHash<QByteArray, std::shared_ptr<ITempFile>> m_files;
};

TTempStore& tempStore()
{
    static TTempStore store;
    return store;
}

}  // namespace

TTempFile::TTempFile(const TItemIdList& item, bool cached) : FCached(cached)
{
    if (cached) {
        m_shared = tempStore().copyOf(item);
        FDisplayName = m_shared->DisplayName();
        FFileName = m_shared->FileName();
        return;
    }
    FDisplayName = ShellItems().ParsingName(item);
    FFileName = UniqueTempFileName(tempStore().folder(), ExtractFileExt(FDisplayName));
    std::unique_ptr<QIODevice> stream = ShellItems().BindToStream(item);
    if (!stream) {
        // The name was claimed as an empty file; an item that cannot be read
        // leaves no file behind.
        QFile::remove(FFileName);
        return;
    }
    QFile out(FFileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("Cannot create file \"" + FFileName + "\". " + out.errorString()).toStdString());
    while (!stream->atEnd()) {
        const QByteArray block = stream->read(kCopyBlock);
        // An empty block is an error only while the stream has not reached its end.
        if (block.isEmpty() && !stream->atEnd())
            throw std::runtime_error(("Read error: " + stream->errorString()).toStdString());
        if (out.write(block) != block.size())
            throw std::runtime_error(("Write error: " + out.errorString()).toStdString());
    }
}

TTempFile::~TTempFile()
{
    // A cached object only shares the name; the store's copy removes the file.
    if (!FCached)
        QFile::remove(FFileName);
}

std::shared_ptr<IFile> TFile::Create(const QString& fullPath, const TItemIdList* shellItem)
{
    auto file = std::shared_ptr<TFile>(new TFile());
    if (shellItem) {
        file->FTempFile = std::make_shared<TTempFile>(*shellItem, false);
        file->FDisplayName = file->FTempFile->DisplayName();
        file->FFileName = file->FTempFile->FileName();
    } else {
        file->FDisplayName = fullPath;
        file->FFileName = fullPath;
    }
    // Resolving comes after both names are set, so DisplayName keeps the shortcut's path while
    // FileName becomes the target.
    if (file->FFileName.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive))
        file->FFileName = ResolveShortcut(file->FFileName);
    return file;
}

}  // namespace foundation
