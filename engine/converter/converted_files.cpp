/*
 * Moves or trashes source files according to the run's processed-files options. The constructor
 * decides between immediate and delayed handling and creates the folders; DoSuccess then acts at
 * once or adds the name to a list, which Commit works through later. Failed sources go to the
 * error folder at once in both modes. An empty folder name in the options means that no such move
 * is wanted, and the methods check it on each call.
 */
#include "engine/converter/converted_files.h"

#include "engine/converter/destination_name.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace engine {

using options::TCustomProperties;
using options::TLogInfo;
using options::TProcessedFiles;

namespace {

// How many taken names a move tries before it gives up: another process
// may claim the free name between the look-up and the rename.
constexpr int kMoveAttempts = 16;

// QFile::moveToTrash takes a home trash it cannot establish for the current
// folder and makes "files/" and "info/" there, so the home trash is made
// first and nothing is trashed without it.
bool moveToTrash(const QString& fileName)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QString trash = dataHome + QStringLiteral("/Trash");
    // The result of mkdir is not used, because the isDir test below decides and also accepts a
    // folder that another process made meanwhile.
    if (!QFileInfo(trash).isDir())
        QDir().mkdir(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(trash).isDir() && QFile::moveToTrash(fileName);
}

}  // namespace

void TConvertedFiles::Trash(const QString& fileName)
{
    if (QFileInfo(fileName).isFile() && !moveToTrash(fileName))
        FProperties.AddLog(TLogInfo::liError, fileName, QStringLiteral("can not move the file to the trash"));
}

QString MoveToFolder(const QString& fileName, const QString& folder)
{
    // isFile follows links and is false for a link whose target is gone, so the link test lets
    // such a link be moved too.
    if (!QFileInfo(fileName).isFile() && !QFileInfo(fileName).isSymLink())
        return {};
    QString target = foundation::AddTrailingDelimiter(folder) + foundation::ExtractFileNamePart(fileName);
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            target = GetAutoRenameName(target);
        // QFile::rename never replaces an existing file and copies across
        // file systems.
        if (QFile::rename(fileName, target))
            return target;
        // The rename failed though the name is free, so the cause is not a clash and another name
        // would not help. If the target exists by now, another process took it and the next round
        // picks a new name.
        if (!QFileInfo::exists(target))
            return {};
    }
    return {};
}

TConvertedFiles::TConvertedFiles(TCustomProperties& properties) : FProperties(properties)
{
    TProcessedFiles* processed = FProperties.ProcessedFiles();
    if (!processed)
        return;
    // At most one list is created, and a success folder takes precedence over deleting. Later
    // calls read the mode from which list is present.
    if (FProperties.DelayDeleteFiles()) {
        if (!processed->FSuccessFolder.isEmpty())
            FSuccessFiles.emplace();
        else if (processed->FDeleteOriginals)
            FDeleteFiles.emplace();
    }
    // The loop holds pointers to the options' own strings, so clear() switches the folder off for
    // later calls as well.
    for (QString* folder : {&processed->FSuccessFolder, &processed->FErrorFolder}) {
        if (folder->isEmpty() || foundation::ForceDirs(*folder))
            continue;
        FProperties.AddLog(TLogInfo::liError, *folder, QStringLiteral("can not create folder"));
        folder->clear();
    }
}

void TConvertedFiles::DoError(const QString& fileName)
{
    const TProcessedFiles* processed = FProperties.ProcessedFiles();
    if (processed && !processed->FErrorFolder.isEmpty())
        MoveToFolder(fileName, processed->FErrorFolder);
}

void TConvertedFiles::DoSuccess(const QString& fileName)
{
    const TProcessedFiles* processed = FProperties.ProcessedFiles();
    if (!processed)
        return;
    if (!processed->FSuccessFolder.isEmpty()) {
        if (FSuccessFiles)
            FSuccessFiles->append(fileName);
        else
            MoveToFolder(fileName, processed->FSuccessFolder);
    } else if (processed->FDeleteOriginals) {
        if (FDeleteFiles)
            FDeleteFiles->append(fileName);
        else
            Trash(fileName);
    }
}

void TConvertedFiles::Commit()
{
    const TProcessedFiles* processed = FProperties.ProcessedFiles();
    if (!processed)
        return;
    if (FSuccessFiles && !FSuccessFiles->isEmpty()) {
        // The folder is made again if needed, since it may have gone since the constructor ran. If
        // that fails, the sources stay where they are.
        if (!processed->FSuccessFolder.isEmpty() && foundation::ForceDirs(processed->FSuccessFolder))
            for (const QString& name : *FSuccessFiles)
                MoveToFolder(name, processed->FSuccessFolder);
        FSuccessFiles->clear();
    } else if (FDeleteFiles) {
        for (const QString& name : *FDeleteFiles)
            Trash(name);
        FDeleteFiles->clear();
    }
}

}  // namespace engine
