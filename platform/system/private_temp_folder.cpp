#include "platform/system/private_temp_folder.h"
#include "platform/system/file_name_bytes.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

QByteArray tempParent()
{
    const char* tmpdir = std::getenv("TMPDIR");
    QByteArray parent = (tmpdir && *tmpdir) ? QByteArray(tmpdir) : QByteArray("/tmp");
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    return parent;
}

// A folder we may use: a directory reached without following a final link,
// owned by us, with no access for group or others.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool makeOrCheck(const QByteArray& path)
{
    if (mkdir(path.constData(), 0700) == 0)
        chmod(path.constData(), 0700);  // a umask such as 0277 must not leave it unwritable
    else if (errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

std::mutex g_fallbackMutex;
QByteArray g_fallback;  // the mkdtemp folder once the usual name was refused

// The folder this process uses, and a descriptor of it that holds a shared
// lock on it for as long as the process may put files in it: the last
// program of the user to let go of it removes it, when empty.
struct HeldFolder {
    QByteArray path;
    int fd = -1;
};
HeldFolder g_held;  // guarded by g_fallbackMutex

// Whether fd is the folder at path, not one removed meanwhile (and perhaps
// made again).
bool stillAt(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void letGo()
{
    if (g_held.fd >= 0)
        close(g_held.fd);
    g_held = {};
}

// The shared lock on the folder at path; false when the folder was removed
// while the lock was awaited (the remover held it alone).
bool holdFolder(const QByteArray& path)
{
    if (g_held.fd >= 0 && g_held.path == path && stillAt(g_held.fd, path))
        return true;
    letGo();
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int locked = 0;
    while ((locked = flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (locked != 0 || !stillAt(fd, path)) {
        close(fd);
        return false;
    }
    g_held = {path, fd};
    return true;
}

// makeOrCheck, and the folder held; made again when another program removed
// it just then.
bool useFolder(const QByteArray& path)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!makeOrCheck(path))
            return false;
        if (holdFolder(path))
            return true;
    }
    return false;
}

}  // namespace

QString privateTempFolder()
{
    if (const char* handed = std::getenv(kPrivateTempVariable); handed && *handed) {
        if (!isPrivateFolder(handed))
            throw std::system_error(EACCES, std::generic_category(),
                                    std::string("the private temporary folder ") + handed + " (" +
                                        kPrivateTempVariable +
                                        ") is not a folder of this user closed to everyone else");
        std::lock_guard lock(g_fallbackMutex);
        (void)holdFolder(QByteArray(handed));  // the program that handed it down holds it too
        return sys::DecodeFileName(handed);
    }
    const QByteArray parent = tempParent();
    const QByteArray usual = parent + "/tarvel-" + QByteArray::number(static_cast<qulonglong>(geteuid()));

    std::lock_guard lock(g_fallbackMutex);
    if (g_fallback.isEmpty() || g_fallback.left(parent.size() + 1) != parent + '/') {
        g_fallback.clear();
        if (useFolder(usual))
            return sys::DecodeFileName(usual);
    } else if (useFolder(g_fallback)) {
        return sys::DecodeFileName(g_fallback);
    }

    QByteArray pattern = usual + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a private temporary folder under " + parent.toStdString());
    chmod(pattern.constData(), 0700);
    g_fallback = pattern;
    (void)holdFolder(g_fallback);
    return sys::DecodeFileName(g_fallback);
}

void releasePrivateTempFolder()
{
    std::lock_guard lock(g_fallbackMutex);
    if (g_held.fd < 0)
        return;
    const QByteArray path = g_held.path;
    letGo();
    // Alone with it only when no other program holds it; rmdir(2) takes
    // nothing but an empty folder.
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, path))
        rmdir(path.constData());
    close(fd);
}

}  // namespace sys
