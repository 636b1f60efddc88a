#include "engine/converter/run_support.h"

#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"
#include "foundation/language/gettext_instance.h"

#include <QFile>
#include <QFileInfo>

namespace engine {

QString Translated(const char* text)
{
    return foundation::DefaultInstance().gettext(QString::fromUtf8(text));
}

QString GetAutoRenameName(const QString& fileName)
{
    const QString extension = foundation::ExtractFileExt(fileName);
    return foundation::MakeUniqueName(fileName.left(fileName.size() - extension.size()) + QStringLiteral(" (\?\?\?)") +
                                      extension);
}

QString BuildDestination(TCustomProperties& options, int index, bool forced)
{
    const foundation::TFileList& list = options.List();
    const QString ext = u'.' + options.DefaultExt;
    if (options.CombineFiles()) {
        if (options.PropertyOptions().testFlag(TCustomProperties::potControlCombine))
            return options.Destination();
        return foundation::GetTempDir() + QStringLiteral("combine_") + foundation::NewGuidText() + ext;
    }
    if (index >= list.Count())
        return options.Destination();
    const QString source = list.GetPath(index);
    QString folder = options.Destination();
    const bool toFolder = folder.isEmpty() || folder.endsWith(u'/') || QFileInfo(folder).isDir();
    if (list.Count() == 1 && !forced && !toFolder)
        return folder;
    if (folder.isEmpty())
        folder = foundation::ExtractFilePathPart(source);
    return foundation::AddTrailingDelimiter(folder) +
           foundation::ChangeFileExt(foundation::ExtractFileNamePart(source), ext);
}

void CopyFileTimes(const QString& source, const QString& dest)
{
    const QFileInfo info(source);
    if (!info.exists())
        return;
    QFile file(dest);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return;
    file.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    file.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
}

}  // namespace engine
