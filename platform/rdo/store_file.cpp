#include "platform/rdo/store_file.h"

#include "platform/rdo/ole_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

namespace rdo {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A rename only survives a power cut once the folder's entries are on disk.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// rename() that fails with EEXIST instead of replacing; file systems without
// the flag get the same from a hard link and the removal of the old name.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

}  // namespace

StoreLock::StoreLock(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        throw EOleSysError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, systemError(errno)), E_FAIL);
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK)
            throw EOleSysError(QStringLiteral("The file \"%1\" is being written by another program").arg(path), E_FAIL);
        throw EOleSysError(QStringLiteral("Cannot lock file \"%1\": %2").arg(path, systemError(error)), E_FAIL);
    }
}

StoreLock::~StoreLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void placeNewFile(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const int error = renameNoReplace(source, QFile::encodeName(to));
    if (error != 0) {
        ::unlink(source.constData());
        const QString why = error == EEXIST ? QStringLiteral("another program created it meanwhile") : systemError(error);
        throw EOleSysError(QStringLiteral("Cannot create file \"%1\": %2").arg(to, why), E_FAIL);
    }
    syncFolderOf(to);
}

}  // namespace rdo
