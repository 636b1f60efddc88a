#include "platform/rdo/store_file.h"

#include "platform/rdo/ole_error.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    const int fd = ::open(sys::EncodeFileName(sys::absoluteFolderOf(path)).constData(),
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

// A hidden name beside path for a file being made.
QString hiddenNameBeside(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                   .arg(info.fileName())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// Why the destination's name was found taken when the new file was to have
// it: a link of the user's that leads nowhere takes a name as a file does,
// and is no file another program made.
QString whyTaken(const QString& destination)
{
    struct stat st {};
    if (!sys::isLinkName(destination) || sys::statName(destination, st))
        return QStringLiteral("another program created it meanwhile");
    const int error = errno;
    const QString target = sys::linkTarget(destination);
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("it is a symbolic link whose target \"%1\" does not exist").arg(target);
    return QStringLiteral("it is a symbolic link whose target \"%1\" cannot be reached: %2")
        .arg(target, systemError(error));
}

}  // namespace

StoreLock::StoreLock(const QString& path)
{
    m_fd = ::open(sys::EncodeFileName(path).constData(), O_RDWR | O_CLOEXEC);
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

NewFile::NewFile(const QString& destination) : m_destination(destination)
{
    m_fd = ::open(sys::EncodeFileName(sys::absoluteFolderOf(destination)).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                  0644);
    if (m_fd >= 0) {
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
        return;
    }
    const int error = errno;
    // Only a file system without unnamed files gets a named temporary.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        throw EOleSysError(QStringLiteral("Cannot create file \"%1\": %2").arg(destination, systemError(error)),
                           E_FAIL);
    m_path = hiddenNameBeside(destination);
}

NewFile::~NewFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    else if (!m_placed)
        ::unlink(sys::EncodeFileName(m_path).constData());
}

void NewFile::place(Existing existing)
{
    const QByteArray to = sys::EncodeFileName(m_destination);
    int error = 0;
    if (m_fd >= 0 && existing == Existing::Refuse) {
        // linkat fails with EEXIST rather than replace the name.
        if (::linkat(AT_FDCWD, sys::EncodeFileName(m_path).constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) !=
            0)
            error = errno;
    } else if (m_fd >= 0) {
        // A name of its own first, then one rename over the old file.
        const QByteArray temporary = sys::EncodeFileName(hiddenNameBeside(m_destination));
        if (::linkat(AT_FDCWD, sys::EncodeFileName(m_path).constData(), AT_FDCWD, temporary.constData(),
                     AT_SYMLINK_FOLLOW) != 0)
            error = errno;
        else if (::rename(temporary.constData(), to.constData()) != 0) {
            error = errno;
            ::unlink(temporary.constData());
        }
    } else if (existing == Existing::Refuse) {
        error = renameNoReplace(sys::EncodeFileName(m_path), to);
    } else if (::rename(sys::EncodeFileName(m_path).constData(), to.constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        const QString why = error == EEXIST ? whyTaken(m_destination) : systemError(error);
        throw EOleSysError(QStringLiteral("Cannot create file \"%1\": %2").arg(m_destination, why), E_FAIL);
    }
    m_placed = true;
    syncFolderOf(m_destination);
}

}  // namespace rdo
