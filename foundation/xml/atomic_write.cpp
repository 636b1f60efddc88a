#include "foundation/xml/atomic_write.h"

#include "foundation/core/error.h"
#include "foundation/files/file_system.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

static void syncFolder(const QString& folder)
{
    // The rename is only durable once the folder's entry is on disk.
    const int fd = ::open(sys::EncodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

void writeFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    if (fileName.isEmpty())
        throw Error(QStringLiteral("No file name given"));
    // Through a link to the file it leads to, as QSaveFile did: the link
    // stays.
    QString target = sys::canonicalName(fileName);
    if (target.isEmpty())
        target = sys::absoluteName(fileName);
    const QString folder = sys::absoluteFolderOf(target);
    if (!ForceDirs(folder))
        throw Error(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    // A new name beside the file, renamed over it once whole, all by the
    // names' bytes (QSaveFile would write to the U+FFFD form of a name
    // that is not UTF-8). The file keeps the mode it had.
    QByteArray temporary = sys::EncodeFileName(target) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFCreateError(fileName, systemError());
    struct stat existing {};
    if (sys::statName(target, existing)) {
        ::fchmod(fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const QString reason = systemError();
        ::close(fd);
        ::unlink(temporary.constData());
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason));
    }
    if (::close(fd) != 0 || ::rename(temporary.constData(), sys::EncodeFileName(target).constData()) != 0) {
        const QString reason = systemError();
        ::unlink(temporary.constData());
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason));
    }
    syncFolder(folder);
}

}  // namespace foundation
