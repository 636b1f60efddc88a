#pragma once
// File-system calls on a name's own bytes (EncodeFileName), for every name a
// user gives: QFile, QFileInfo and QDir encode a name through
// QFile::encodeName, which turns a byte that is not UTF-8 into U+FFFD and so
// reaches another file or none. Pure string work on names (QFileInfo's
// fileName(), QDir::cleanPath) keeps the kept bytes and needs none of this.
// None of these throws: each reports a failure through its result, errno
// set as the call left it.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

namespace sys {

// open(2) on the name's bytes, O_CLOEXEC added; -1 on failure.
int openName(const QString& name, int flags, mode_t mode = 0);

// stat(2) (following links) and lstat(2) on the name's bytes.
bool statName(const QString& name, struct stat& st);
bool lstatName(const QString& name, struct stat& st);

// What the name leads to, links followed.
bool nameExists(const QString& name);
bool isFileName(const QString& name);    // a regular file
bool isFolderName(const QString& name);  // a folder
bool isLinkName(const QString& name);    // the name itself is a symbolic link
qint64 fileSizeOf(const QString& name);  // -1 when there is nothing to stat

bool removeName(const QString& name);  // unlink(2): a file or a link, never a folder
bool renameName(const QString& from, const QString& to);
bool makeFolder(const QString& name, mode_t mode = 0777);
// The folder and every missing parent; true when it is a folder afterwards.
bool makeFolders(const QString& name);

// The current folder, read by its bytes (QDir::currentPath decodes it as
// QFile::decodeName does); empty when it cannot be read.
QString currentFolder();
// The name as an absolute, cleaned path (QDir::cleanPath), a relative one
// taken from currentFolder(). String work only: nothing needs to exist.
QString absoluteName(const QString& name);
// The folder part of absoluteName(name), without a trailing "/" ("/" for a
// name at the root).
QString absoluteFolderOf(const QString& name);

// The real path (realpath(3)), empty when the name leads nowhere.
QString canonicalName(const QString& name);
// A link's target as it stands in the link, empty for anything else.
QString linkTarget(const QString& name);
// The names in a folder ("." and ".." left out), in the order of the
// folder; ok (when given) says whether the folder could be read.
QStringList folderEntries(const QString& folder, bool* ok = nullptr);

// Whether a name that Qt read from the disk (a file dialog's) may stand for
// another file: Qt reads each byte that is not UTF-8 as U+FFFD, so such a
// name holds U+FFFD and either its folder cannot be found by the name's
// bytes or the folder holds an entry that is not UTF-8 which Qt reads as
// the same name. False for a name without U+FFFD.
bool mayBeLossyName(const QString& name);

// Opens the file by its bytes and hands the descriptor to `file`, which
// closes it: QFile::open(name) would open the U+FFFD form. The modes are
// those of QFile::open (ReadOnly, WriteOnly, ReadWrite, Append, Truncate,
// NewOnly, ExistingOnly); a file made is made 0666 less the umask. On
// failure the reason is left in errorString.
bool openFile(QFile& file, const QString& name, QIODevice::OpenMode mode, QString* errorString = nullptr);

}  // namespace sys
