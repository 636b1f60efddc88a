/*
 * Wraps the POSIX file calls so that a QString name goes to the kernel through EncodeFileName, and
 * names that come back from it pass through DecodeFileName. The small tests (exists, regular file,
 * folder, link, size) all rest on statName or lstatName. absoluteName builds on currentFolder and
 * cleans the result, absoluteFolderOf cuts its last part off, and mayBeLossyName uses both with a
 * folder listing. openFile translates Qt's open modes to open(2) flags and gives the descriptor to
 * a QFile. No state is kept between calls.
 */
#include "platform/system/file_calls.h"

#include "platform/system/file_name_bytes.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

int openName(const QString& name, int flags, mode_t mode)
{
    int fd;
    // A signal can interrupt open(2) before it finishes, for instance on a FIFO or a slow network
    // file; that is no failure of the name, so the call is repeated.
    do {
        fd = ::open(EncodeFileName(name).constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool statName(const QString& name, struct stat& st)
{
    return ::stat(EncodeFileName(name).constData(), &st) == 0;
}

bool lstatName(const QString& name, struct stat& st)
{
    return ::lstat(EncodeFileName(name).constData(), &st) == 0;
}

bool nameExists(const QString& name)
{
    struct stat st {};
    return !name.isEmpty() && statName(name, st);
}

bool isFileName(const QString& name)
{
    struct stat st {};
    return !name.isEmpty() && statName(name, st) && S_ISREG(st.st_mode);
}

bool isFolderName(const QString& name)
{
    struct stat st {};
    return !name.isEmpty() && statName(name, st) && S_ISDIR(st.st_mode);
}

bool isLinkName(const QString& name)
{
    struct stat st {};
    // lstat is needed here: stat follows the link, so S_ISLNK would never hold.
    return !name.isEmpty() && lstatName(name, st) && S_ISLNK(st.st_mode);
}

qint64 fileSizeOf(const QString& name)
{
    struct stat st {};
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    return !name.isEmpty() && statName(name, st) ? qint64(st.st_size) : -1;
}

bool removeName(const QString& name)
{
    return !name.isEmpty() && ::unlink(EncodeFileName(name).constData()) == 0;
}

bool renameName(const QString& from, const QString& to)
{
    return ::rename(EncodeFileName(from).constData(), EncodeFileName(to).constData()) == 0;
}

bool makeFolder(const QString& name, mode_t mode)
{
    return !name.isEmpty() && ::mkdir(EncodeFileName(name).constData(), mode) == 0;
}

bool makeFolders(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (isFolderName(name))
        return true;
    QByteArray path = EncodeFileName(name);
    // Trailing slashes go, so that the loop below handles parents only and the last mkdir the
    // folder itself; a lone "/" stays. "a/b/c/" becomes "a/b/c": the loop makes "a" and "a/b", and
    // the call after it makes "a/b/c". The search starts at 1 so that the leading "/" of an
    // absolute path gives no empty prefix.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // Each prefix ending before a "/" in turn; one that exists is passed.
    for (qsizetype at = path.indexOf('/', 1); at != -1; at = path.indexOf('/', at + 1)) {
        const QByteArray prefix = path.left(at);
        if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also what mkdir reports when a regular file has the name, so only this check tells
    // whether a folder is there.
    return isFolderName(name);
}

QString currentFolder()
{
    // With a null buffer the C library allocates one of the needed size, which has to be released
    // with free.
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        return {};
    const QString result = DecodeFileName(QByteArray(folder));
    std::free(folder);
    return result;
}

QString absoluteName(const QString& name)
{
    if (name.startsWith(u'/'))
        return QDir::cleanPath(name);
    return QDir::cleanPath(currentFolder() + u'/' + name);
}

QString absoluteFolderOf(const QString& name)
{
    const QString path = absoluteName(name);
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0, where left(0) would be
    // empty, so the root is returned by name.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString canonicalName(const QString& name)
{
    if (name.isEmpty())
        return {};
    // realpath allocates its result when given null; it is freed below once decoded.
    char* real = ::realpath(EncodeFileName(name).constData(), nullptr);
    if (!real)
        return {};
    const QString result = DecodeFileName(QByteArray(real));
    std::free(real);
    return result;
}

QString linkTarget(const QString& name)
{
    const QByteArray bytes = EncodeFileName(name);
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(bytes.constData(), target.data(), size_t(target.size()));
    // readlink neither ends the target with a zero nor reports truncation. A result that fills the
    // whole buffer may have been cut short, so it is refused rather than returned as a wrong
    // target.
    if (length < 0 || length >= target.size())
        return {};
    target.truncate(length);
    return DecodeFileName(target);
}

QStringList folderEntries(const QString& folder, bool* ok)
{
    QStringList names;
    DIR* dir = ::opendir(EncodeFileName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir) {
        if (ok)
            *ok = false;
        return names;
    }
    // readdir returns null both at the end of the folder and on an error, and only errno tells
    // them apart; a value left by an earlier call must not look like an error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.append(DecodeFileName(QByteArray(entry->d_name)));
    }
    // Taken before closedir, which may change errno. After a failed read the names found so far
    // are still returned, with ok false.
    const bool read = errno == 0;
    ::closedir(dir);
    if (ok)
        *ok = read;
    return names;
}

bool mayBeLossyName(const QString& name)
{
    if (!name.contains(QChar(QChar::ReplacementCharacter)))
        return false;
    const QString folder = absoluteFolderOf(name);
    if (!isFolderName(folder))
        return true;
    // The root already ends in its slash, so "/x" is cut at 1; for "/d/x" the folder "/d" has size
    // 2 and the cut is at 3, past the separator.
    const QString base = absoluteName(name).mid(folder.size() == 1 ? 1 : folder.size() + 1);
    for (const QString& entry : folderEntries(folder)) {
        // QString::fromUtf8 reads the bytes as Qt's own folder listing does.
        if (HasRawBytes(entry) && QString::fromUtf8(EncodeFileName(entry)) == base)
            return true;
    }
    return false;
}

bool openFile(QFile& file, const QString& name, QIODevice::OpenMode mode, QString* errorString)
{
    int flags = 0;
    const bool reads = mode.testFlag(QIODevice::ReadOnly);
    // Append counts as writing even when WriteOnly is not given with it.
    const bool writes = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
    flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (writes && !mode.testFlag(QIODevice::ExistingOnly))
        flags |= O_CREAT;
    // O_EXCL makes the check for an existing file and the creation one step, so no other process
    // can slip a file in between.
    if (mode.testFlag(QIODevice::NewOnly))
        flags |= O_CREAT | O_EXCL;
    if (mode.testFlag(QIODevice::Truncate))
        flags |= O_TRUNC;
    if (mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    const int fd = openName(name, flags, 0666);
    if (fd < 0) {
        if (errorString)
            *errorString = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // QFile takes the modes that concern it; the ones that made the file
    // were already applied by open(2).
    QIODevice::OpenMode handed = mode & ~(QIODevice::NewOnly | QIODevice::ExistingOnly | QIODevice::Truncate);
    // The descriptor was opened for writing on Append alone, so QFile is told the same.
    if (mode.testFlag(QIODevice::Append))
        handed |= QIODevice::WriteOnly;
    // AutoCloseHandle passes ownership of the descriptor to the QFile. When this open fails the
    // descriptor is still ours and is closed below, after the error text is taken.
    if (!file.open(fd, handed, QFileDevice::AutoCloseHandle)) {
        if (errorString)
            *errorString = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace sys
