#pragma once
// Reading and writing archives through libarchive: unpacking an archive of
// any format it knows (zip, tar, 7z, rar, cpio, and gzip, bzip2 or xz,
// around a tar or a single file) into a folder, and packing files into a zip.
//
// Unpacking never writes outside the target folder: an entry with an
// absolute name or a ".." step, a link that points out of the folder, and a
// device or other special file are refused with an ArchiveError that names
// the archive and the entry. Links are not made at all: nothing written
// leads out of the folder.

#include "platform/system/file_name_bytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace sys {

class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const QString& message) : std::runtime_error(PrintableText(message).toStdString()) {}
};

// The archive was sound but what it holds could not be written (a full
// disk): not a reason to skip the archive as damaged.
class ArchiveWriteError : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// Whether a regular entry is to be unpacked, judged by its name and its
// first bytes (up to kEntryHeadSize; fewer when the entry is shorter; a
// sparse entry's hole gives zeros), read before anything of it is written.
using EntryJudge = std::function<bool(const QString& name, const QByteArray& head)>;
inline constexpr qsizetype kEntryHeadSize = 512;

// What an archive gave: the folder's real path, the paths of the regular
// files written there (each once, in archive order), and the names of the
// link entries (symbolic and hard), which are never made.
struct ExtractedArchive {
    QString folder;
    QStringList files;
    QStringList links;
};

// Extracts every entry into folder, which must exist; a regular entry only
// when judge (if given) takes it. Throws ArchiveError for a damaged archive, a refused entry or one
// that grows past the size its header declares, ArchiveWriteError (with the
// system's reason) when a file cannot be written or an entry needs more than
// the folder's free space; what was written before stays in folder for the
// caller to remove.
ExtractedArchive extractArchive(const QString& archive, const QString& folder, const EntryJudge& judge = {});

// One file of a zip: where it is read from, and the relative name it is
// stored under.
struct ZipItem {
    QString path;
    QString name;
};

// Writes a zip of the items, deflated at the best level. The archive
// appears only once it is complete (an earlier file of that name is
// replaced then). Throws ArchiveError when a file cannot be read, a name is
// empty, absolute or holds "..", or the archive cannot be written.
void writeZip(const QString& zipName, const QList<ZipItem>& items);

}  // namespace sys
