/*
 * Keeps bytes in a file without a name and hands them back by offset. append returns where its
 * bytes start, and read takes such an offset; both pass the position in each call, so the
 * descriptor's own file position plays no part.
 */
#include "platform/ipc/spill_file.h"

#include "platform/system/file_name_bytes.h"
#include "platform/system/private_temp_folder.h"

#include <QFile>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace ipc {

SpillFile::SpillFile()
{
    const std::string folder = sys::EncodeFileName(sys::privateTempFolder()).toStdString();
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Errors that can mean O_TMPFILE is not supported; any other goes straight to the throw.
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::random_device random;
        for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
            const std::string name = folder + "/spill_" + std::to_string(random()) + std::to_string(random());
            // O_EXCL refuses a name already taken, so a clash costs one of the three tries.
            m_fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_fd >= 0)
                ::unlink(name.c_str());
        }
    }
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary file in " + folder);
}

SpillFile::~SpillFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t SpillFile::append(const char* data, std::int64_t size)
{
    const std::int64_t at = m_size;
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size_t(size), m_size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::system_error(n < 0 ? errno : ENOSPC, std::generic_category(), "writing a temporary file");
        data += n;
        size -= n;
        // A write may take only a part: 60 of 100 bytes moves m_size by 60, and the next round
        // writes 40.
        m_size += n;
    }
    return at;
}

void SpillFile::read(std::int64_t offset, char* buffer, std::int64_t size) const
{
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, buffer, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the range runs past the end of the file.
        if (n <= 0)
            throw std::system_error(n < 0 ? errno : EIO, std::generic_category(), "reading a temporary file");
        buffer += n;
        size -= n;
        offset += n;
    }
}

}  // namespace ipc
