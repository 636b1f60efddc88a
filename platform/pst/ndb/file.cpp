#include "platform/pst/ndb/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pst::ndb {

namespace {

Error pastEnd(std::uint64_t offset, std::size_t n, std::uint64_t size)
{
    return Error::corrupt("file: " + hex(n) + " bytes at offset " + hex(offset) + " reach past its end " +
                          hex(size));
}

}  // namespace

Bytes File::readBytes(std::uint64_t offset, std::size_t n) const
{
    Bytes out(n);
    read(offset, out);
    return out;
}

void MemoryFile::read(std::uint64_t offset, std::span<std::byte> out) const
{
    if (offset > m_data.size() || out.size() > m_data.size() - offset)
        throw pastEnd(offset, out.size(), m_data.size());
    std::memcpy(out.data(), m_data.data() + offset, out.size());
}

void MemoryFile::write(std::uint64_t offset, ByteSpan data)
{
    if (offset + data.size() > m_data.size())
        m_data.resize(offset + data.size());
    std::memcpy(m_data.data() + offset, data.data(), data.size());
}

DiskFile::DiskFile(const std::filesystem::path& path, Mode mode) : m_path(path)
{
    int flags = mode == Mode::Read ? O_RDONLY : mode == Mode::ReadWrite ? O_RDWR : (O_RDWR | O_CREAT | O_TRUNC);
    m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw Error::io("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        int err = errno;
        ::close(m_fd);
        throw Error::io("cannot read the size of " + path.string() + ": " + std::strerror(err));
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
}

DiskFile::~DiskFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void DiskFile::read(std::uint64_t offset, std::span<std::byte> out) const
{
    if (offset > m_size || out.size() > m_size - offset)
        throw pastEnd(offset, out.size(), m_size);
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error::io("cannot read " + m_path.string() + " at " + hex(offset + done) + ": " +
                            (n == 0 ? std::string("unexpected end of file") : std::strerror(errno)));
        done += static_cast<std::size_t>(n);
    }
}

void DiskFile::write(std::uint64_t offset, ByteSpan data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::pwrite(m_fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error::io("cannot write " + m_path.string() + " at " + hex(offset + done) + ": " +
                            std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    m_size = std::max(m_size, offset + data.size());
}

void DiskFile::flush()
{
    if (::fdatasync(m_fd) != 0)
        throw Error::io("cannot flush " + m_path.string() + ": " + std::strerror(errno));
}

}  // namespace pst::ndb
