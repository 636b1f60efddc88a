#include "foundation/xml/atomic_write.h"

#include "foundation/core/error.h"
#include "foundation/files/file_system.h"
#include "platform/system/file_name_bytes.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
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

void writeFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    if (fileName.isEmpty())
        throw Error(QStringLiteral("No file name given"));
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!ForceDirs(folder))
        throw Error(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    QSaveFile file(info.absoluteFilePath());
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    syncFolder(folder);
}

}  // namespace foundation
