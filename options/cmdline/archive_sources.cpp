#include "options/cmdline/archive_sources.h"

#include "foundation/enumeration/file_filter.h"
#include "foundation/enumeration/regex_file_filter.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"
#include "platform/system/archive_files.h"
#include "platform/system/file_calls.h"

#include <QFile>
#include <QFileInfo>

namespace options {

namespace {

const foundation::TRegExFileFilter& archiveFilter()
{
    static const foundation::TRegExFileFilter filter(
        QStringLiteral("zip;bz2;bzip2;tbz2;tbz;rar;taz;lzh;lha;7z;lzma;lzma86;cpio;tar;gz;gzip;tgz;tpz;xz;txz;pmd"),
        QString());
    return filter;
}

quint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

// A zip holding one entry: local header signature at the start, the
// end-of-central-directory record (PKWARE APPNOTE 4.3.16, 22 bytes without
// comment) at the end, its total entry count 1.
bool isSingleEntryZip(const QString& fileName)
{
    constexpr qint64 kEndRecordSize = 22;
    QFile file;
    if (!sys::isFileName(fileName) || !sys::openFile(file, fileName, QIODevice::ReadOnly) ||
        file.size() < kEndRecordSize)
        return false;
    const QByteArray head = file.read(4);
    if (head != QByteArray("PK\x03\x04", 4))
        return false;
    if (!file.seek(file.size() - kEndRecordSize))
        return false;
    const QByteArray tail = file.read(kEndRecordSize);
    if (tail.size() != kEndRecordSize || readLe32(tail, 0) != 0x06054B50)
        return false;
    const quint16 entries = quint16(quint8(tail[10]) | quint8(tail[11]) << 8);
    return entries == 1;
}

// Only what can be converted is unpacked: an Outlook store (a PST or an
// OST begins with "!BDN"), or a tar inside the archive, itself unpacked in
// turn (POSIX and GNU tars bear "ustar" at offset 257).
bool worthUnpacking(const QString& name, const QByteArray& head)
{
    if (head.startsWith(QByteArrayLiteral("!BDN")))
        return true;
    return foundation::IsFileExt(name, QStringLiteral(".tar")) && head.mid(257, 5) == QByteArrayLiteral("ustar");
}

// The run's note on the links an archive held: none is made, and the
// first few are named.
QString linksNote(const QStringList& links)
{
    constexpr qsizetype kNamed = 10;
    QString names = links.mid(0, kNamed).join(QStringLiteral(", "));
    if (links.size() > kNamed)
        names += QStringLiteral(", and %1 more").arg(links.size() - kNamed);
    return QStringLiteral("%1 %2 not unpacked (%3): an archive's links are not taken")
        .arg(links.size())
        .arg(links.size() == 1 ? QStringLiteral("link") : QStringLiteral("links"))
        .arg(names);
}

}  // namespace

void InitArchiveFilter()
{
    archiveFilter();
}

bool IsArchive(const QString& fileName)
{
    if (archiveFilter().IsValidFile(foundation::ExtractFileNamePart(fileName)))
        return true;
    if (fileName.isEmpty() || fileName.endsWith(u'/') || fileName.endsWith(u'\\') || fileName.endsWith(u':'))
        return false;
    return isSingleEntryZip(fileName);
}

TUnpackFiles::TUnpackFiles(foundation::TFileList& list, const QString& archiveName, const QString& defFilter)
    : FList(list), FArchiveName(archiveName), FDefFilter(defFilter)
{
}

void TUnpackFiles::Extract()
{
    const int before = FList.Count();
    QStringList links;
    extractInto(FArchiveName, QString(), links);
    if (FList.Count() == before)
        throw sys::ArchiveError(QStringLiteral("Archive ") + FArchiveName +
                                QStringLiteral(" holds no Outlook store (no entry begins as a PST or an OST does)"));
    if (!links.isEmpty())
        FList.AddNote(FArchiveName, linksNote(links));
}

void TUnpackFiles::extractInto(const QString& archiveName, const QString& within, QStringList& links)
{
    const QString folder = foundation::MakeTempFolderName();
    // Registered before anything is written, so that the folder goes with
    // the list even when extraction fails half-way.
    FList.AddTempFolder(folder);
    const sys::ExtractedArchive extracted = sys::extractArchive(archiveName, folder, worthUnpacking);
    for (const QString& link : extracted.links)
        links.append(within + link);

    // What the archive wrote, not what lies in the folder: a walk or a
    // removal there would follow whatever the folder leads to.
    const foundation::TFileFilter filter(FDefFilter.isEmpty() ? QString() : FDefFilter + QStringLiteral(";tar"));
    QStringList files;
    for (const QString& path : extracted.files)
        if (filter.IsValidFile(path))
            files.append(path);
    files.sort();
    for (const QString& path : std::as_const(files)) {
        if (foundation::IsFileExt(path, QStringLiteral(".tar"))) {
            extractInto(path, within + path.mid(extracted.folder.size() + 1) + u'/', links);
            sys::removeName(path);
        } else {
            FList.AddTemp(path, false);
        }
    }
}

}  // namespace options
