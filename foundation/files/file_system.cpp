/*
 * Wraps POSIX calls so that a failure comes back as false, 1 or an empty value. Folder trees are
 * deleted through open descriptors: a level is listed in full, then its entries are opened or
 * unlinked relative to that descriptor, so renaming a parent meanwhile does not redirect the work
 * inside the tree. Comparing names has two stages, first by device and inode, then by the place a
 * new file would take, which is found by following links with ResolveShortcut().
 */
#include "foundation/files/file_system.h"

#include "foundation/files/path_text.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"
#include "platform/system/tick_count.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

// A descriptor closed on scope exit.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct Entry {
    std::string name;
    // False for a symbolic link, even one to a folder, so the link itself gets unlinked.
    bool isFolder;
};

// The entries of an open folder, read before anything is deleted from it.
bool listEntries(int folderFd, std::vector<Entry>& entries)
{
    // closedir() also closes the descriptor it was given, so the listing takes a duplicate and
    // folderFd stays usable for the deletions.
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return false;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return false;
    }
    // readdir() returns null at the end and on an error alike; errno tells them apart.
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = d->d_type == DT_DIR;
        // Some file systems do not report the type in the entry, so it is asked for here, without
        // following a link.
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = fstatat(folderFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, isFolder});
    }
    // Read before closedir(), which may set errno itself.
    const bool ok = errno == 0;
    closedir(dir);
    return ok;
}

// Deletes the contents of the folder open as folderFd (see DeleteFolderTree).
bool clearFolder(int folderFd, bool removeFolderItself, bool recurse)
{
    std::vector<Entry> entries;
    if (!listEntries(folderFd, entries))
        return false;
    for (const Entry& e : entries) {
        if (e.isFolder) {
            if (!recurse)
                continue;
            // O_NOFOLLOW: an entry swapped for a link meanwhile is not entered.
            Fd sub(openat(folderFd, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // A sub-folder is emptied before it is removed, as unlinkat() with AT_REMOVEDIR
            // refuses a folder that still has entries. Each level of recursion keeps a descriptor
            // open, so the process's descriptor limit bounds the depth. With removeFolderItself
            // false the emptied sub-folders stay.
            if (!sub.valid() || !clearFolder(sub.get(), removeFolderItself, true))
                return false;
            if (removeFolderItself && unlinkat(folderFd, e.name.c_str(), AT_REMOVEDIR) != 0)
                return false;
        } else if (unlinkat(folderFd, e.name.c_str(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// A trailing slash would make the system resolve a link in spite of O_NOFOLLOW, so "link/" is
// opened as "link" and refused. The root "/" keeps its one character.
QByteArray withoutTrailingSlashes(const QString& path)
{
    QByteArray native = sys::EncodeFileName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

}  // namespace

bool ForceDirs(const QString& path)
{
    if (path.isEmpty())
        return false;
    return sys::makeFolders(path);
}

int TestDirWrite(const QString& folder)
{
    const QString prefix = AddTrailingDelimiter(folder) + QStringLiteral("Tmp$$$");
    std::uint32_t tick = sys::tickCount();
    // An existing entry with the probe's name moves the tick on by one, for up to 16 names;
    // another error settles the answer at once.
    for (int attempt = 0; attempt < 16; ++attempt, ++tick) {
        const QByteArray probe = sys::EncodeFileName(prefix + QString::number(tick));
        const int fd = open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 1;
        }
        const char byte = 0;
        const bool written = write(fd, &byte, 1) == 1;
        // close() can report a write error that write() did not, so both must succeed.
        const bool closed = close(fd) == 0;
        unlink(probe.constData());
        return written && closed ? 0 : 1;
    }
    return 1;
}

bool DeleteFolderTree(const QString& folder, bool removeFolderItself, bool recurse)
{
    if (folder.isEmpty())
        return false;
    const QByteArray native = withoutTrailingSlashes(folder);
    Fd top(open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.valid())
        return false;
    if (!clearFolder(top.get(), removeFolderItself, recurse))
        return false;
    if (!removeFolderItself)
        return true;
    return rmdir(native.constData()) == 0;
}

QByteArray ReadFileHead(const QString& fileName, qint64 maxBytes)
{
    // O_NONBLOCK: opening a FIFO must not hang; it is refused below anyway.
    Fd fd(open(sys::EncodeFileName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QByteArray result;
    char buffer[65536];
    while (maxBytes <= 0 || result.size() < maxBytes) {
        // With maxBytes 100000 the first request is for 65536 bytes and, when that is filled, the
        // next for 34464. A short read just leads to another pass.
        const qint64 want = maxBytes <= 0 ? qint64(sizeof buffer)
                                          : qMin<qint64>(sizeof buffer, maxBytes - result.size());
        const ssize_t got = read(fd.get(), buffer, static_cast<size_t>(want));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // What was read so far is dropped, so a partial head is not returned as if it were
            // complete.
            return {};
        }
        if (got == 0)
            break;
        result.append(buffer, got);
    }
    return result;
}

QString ResolveShortcut(const QString& fileName)
{
    if (!sys::isLinkName(fileName))
        return {};
    // As QFileInfo::symLinkTarget gives it: absolute, taken from the link's
    // folder when relative.
    const QString target = sys::linkTarget(fileName);
    if (target.isEmpty() || target.startsWith(u'/'))
        return QDir::cleanPath(target);
    return QDir::cleanPath(sys::absoluteFolderOf(fileName) + u'/' + target);
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(sys::EncodeFileName(a).constData(), &first) == 0 &&
           ::stat(sys::EncodeFileName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

namespace {

// Where a file written under the name ends up: the existing file's real
// path, else the real path of its folder (as far as it exists) and its name.
QString placeOf(const QString& name)
{
    QString path = sys::absoluteName(name);
    // A chain of links is followed as open() would, as far as the system
    // itself would follow one.
    for (int hop = 0; hop < 40 && sys::isLinkName(path); ++hop)
        path = ResolveShortcut(path);
    if (sys::nameExists(path))
        return sys::canonicalName(path);
    // No file is there yet, so the folder is made real and the name appended: "/a/link/new.txt",
    // with link pointing to "/b", gives "/b/new.txt".
    const QString folder = sys::canonicalName(sys::absoluteFolderOf(path));
    return folder.isEmpty() ? path : folder + u'/' + QFileInfo(path).fileName();
}

}  // namespace

bool NamesOneFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Two hard links to one file have different paths, which the inode comparison catches;
    // placeOf() covers names with no file behind them yet.
    return IsSameFile(a, b) || placeOf(a) == placeOf(b);
}

bool FileExists(const QString& name)
{
    struct stat st {};
    return !name.isEmpty() && sys::statName(name, st) && !S_ISDIR(st.st_mode);
}

}  // namespace foundation
