/*
 * Opens a QFile on a temporary file that has no directory entry, so closing the descriptor is what
 * frees it. Both constructors end in create(), which takes a descriptor from createUnnamedFile()
 * and hands it to QFile, trying again on failure. The name built for each attempt serves the
 * fallback and the error text. A process-wide flag, read at each creation, decides whether
 * O_TMPFILE is tried first.
 */
#include "foundation/files/temporary_file_stream.h"

#include "foundation/core/error.h"
#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"
#include "platform/system/file_name_bytes.h"
#include "platform/system/tick_count.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

namespace {

std::atomic<bool> g_useAnonymousFiles{true};

// These errors are taken to mean that O_TMPFILE is not available here, so the named fallback is
// tried. A kernel that does not know the flag gives EISDIR, as it sees a directory opened for
// writing. Other errors, such as ENOSPC, go straight back to create().
bool anonymousUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A descriptor of a new file in `folder` that has no name left; -1 and errno
// on failure. `name` is the name the file had or would have had.
int createUnnamedFile(const QString& folder, const QString& name)
{
    if (g_useAnonymousFiles.load()) {
        const int fd = open(sys::EncodeFileName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0 || !anonymousUnsupported(errno))
            return fd;
    }
    const QByteArray native = sys::EncodeFileName(name);
    const int fd = open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && unlink(native.constData()) != 0) {
        // close() may overwrite errno, from which create() builds its message, so the reason for
        // the failed unlink is kept across it.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

TTemporaryFileStream::TTemporaryFileStream()
{
    QString folder;
    try {
        folder = GetTempDir();
    } catch (const std::system_error& e) {
        // No private folder: report it as the file that could not be made.
        throw EFCreateError(QDir::tempPath() + QStringLiteral("/tmp_") + QString::number(sys::tickCount()) +
                                QLatin1Char('_') + NewGuidText(),
                            QString::fromStdString(e.code().message()));
    }
    create(folder);
}

TTemporaryFileStream::TTemporaryFileStream(const QString& folder)
{
    create(folder);
}

TTemporaryFileStream::~TTemporaryFileStream()
{
    close();
}

void TTemporaryFileStream::Clear()
{
    resize(0);
}

void TTemporaryFileStream::setUseAnonymousFiles(bool use)
{
    g_useAnonymousFiles.store(use);
}

void TTemporaryFileStream::create(const QString& folder)
{
    QString name;
    int error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        name = AddTrailingDelimiter(folder) + QStringLiteral("tmp_") + QString::number(sys::tickCount()) +
               QLatin1Char('_') + NewGuidText();
        const int fd = createUnnamedFile(folder, name);
        if (fd >= 0) {
            // Once this open succeeds QFile owns the descriptor and closes it; if it fails, the
            // descriptor must be closed here.
            if (QFile::open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
                return;
            ::close(fd);
            error = EBADF;
            continue;
        }
        error = errno;
    }
    throw EFCreateError(QFileInfo(name).absoluteFilePath(),
                        QString::fromStdString(std::system_category().message(error)));
}

}  // namespace foundation
