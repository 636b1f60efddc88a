/*
 * Bundles a run's outputs into one zip and then removes the originals. PackFiles gets its target
 * from PackArchiveName, names each entry relative to the first output's folder, writes the archive
 * and only then deletes. The first list entry fixes both the default archive name and the base of
 * the stored paths, so the list's order matters.
 */
#include "engine/converter/pack_files.h"

#include "foundation/files/path_text.h"
#include "platform/system/archive_files.h"
#include "platform/system/file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace engine {

using foundation::AddTrailingDelimiter;
using foundation::ExtractFilePathPart;
using options::TCustomProperties;

QString PackArchiveName(const QStringList& list, const TCustomProperties& properties)
{
    const QString first = list.value(0);
    const QString base = ExtractFilePathPart(first);
    const QString packName = properties.PackFileName();
    if (packName.isEmpty()) {
        if (sys::isFolderName(first) || foundation::EndsWithPathDelimiter(first))
            return AddTrailingDelimiter(first) + QStringLiteral("archive.zip");
        return foundation::ChangeFileExt(first, QStringLiteral(".zip"));
    }
    if (packName.startsWith(u'/'))
        return packName;
    return foundation::NormalizePath(base + packName);
}

void PackFiles(QStringList& list, const TCustomProperties& properties)
{
    if (list.isEmpty() || properties.Destination().isEmpty())
        return;
    const QString base = ExtractFilePathPart(list.first());
    const QString archiveName = PackArchiveName(list, properties);
    const QDir baseDir(base);
    QList<sys::ZipItem> items;
    for (const QString& file : list) {
        const QString relative = baseDir.relativeFilePath(file);
        // A name that climbs out of the base folder would be refused by
        // every unpacker: keep the file, under its own name.
        const bool outside = relative.startsWith(QLatin1String("../")) || relative.startsWith(u'/');
        // With base "/out/", "/out/sub/b.pst" is stored as "sub/b.pst", while "/tmp/c.pst" would
        // become "../tmp/c.pst" and is stored as "c.pst".
        items.append(sys::ZipItem{file, outside ? foundation::ExtractFileNamePart(file) : relative});
    }
    sys::writeZip(archiveName, items);
    // An output whose name equals the archive's is now the archive itself, so it must survive this
    // loop.
    for (const QString& file : list)
        if (file != archiveName)
            sys::removeName(file);
    list.clear();
}

}  // namespace engine
