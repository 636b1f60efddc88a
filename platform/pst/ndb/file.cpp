#include "platform/pst/ndb/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pst::ndb {

namespace {

constexpr std::size_t kGatherBytes = 1u << 20;
// Once this much has been written since the last flush or start, the system
// is asked to start writing it to the disk, so that the commit's flush does
// not wait for a whole batch of messages while nothing else goes on.
constexpr std::uint64_t kStartWritingBytes = 1u << 20;

Error pastEnd(std::uint64_t offset, std::size_t n, std::uint64_t size)
{
    return Error::corrupt("file: " + hex(n) + " bytes at offset " + hex(offset) + " reach past its end " + hex(size));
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
    if (m_fd < 0)
        return;
    try {
        writePending();
    } catch (const Error&) {
        // Nothing flushed depends on these bytes; an unflushed write may be lost anyway.
    }
    ::close(m_fd);
}

void DiskFile::read(std::uint64_t offset, std::span<std::byte> out) const
{
    if (offset > m_size || out.size() > m_size - offset)
        throw pastEnd(offset, out.size(), m_size);
    // Also when the range lies past the part already written: the system
    // reads a gap before gathered bytes as zeros only once they are written.
    if (!m_pending.empty() && offset + out.size() > m_pendingOffset)
        writePending();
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
    const bool follows = !m_pending.empty() && offset == m_pendingOffset + m_pending.size();
    if (!follows || m_pending.size() + data.size() > kGatherBytes)
        writePending();
    if (data.size() >= kGatherBytes) {
        writeThrough(offset, data);
    } else {
        if (m_pending.empty()) {
            m_pending.reserve(kGatherBytes);
            m_pendingOffset = offset;
        }
        m_pending.insert(m_pending.end(), data.begin(), data.end());
    }
    m_size = std::max(m_size, offset + data.size());
}

void DiskFile::writePending() const
{
    if (m_pending.empty())
        return;
    writeThrough(m_pendingOffset, m_pending);
    m_pending.clear();
}

void DiskFile::writeThrough(std::uint64_t offset, ByteSpan data) const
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
    startWriting(offset, data.size());
}

void DiskFile::startWriting(std::uint64_t offset, std::size_t size) const
{
    if (m_unstarted.bytes == 0) {
        m_unstarted.first = offset;
        m_unstarted.end = offset + size;
    } else {
        m_unstarted.first = std::min(m_unstarted.first, offset);
        m_unstarted.end = std::max(m_unstarted.end, offset + size);
    }
    m_unstarted.bytes += size;
    if (m_unstarted.bytes < kStartWritingBytes)
        return;
    // Only a hint: where the system cannot (another file system, an old
    // kernel) the bytes go at the flush, which reports any error.
    (void)::sync_file_range(m_fd, static_cast<off64_t>(m_unstarted.first),
                            static_cast<off64_t>(m_unstarted.end - m_unstarted.first), SYNC_FILE_RANGE_WRITE);
    m_unstarted = {};
}

void DiskFile::flush()
{
    writePending();
    if (::fdatasync(m_fd) != 0)
        throw Error::io("cannot flush " + m_path.string() + ": " + std::strerror(errno));
    m_unstarted = {};
}

}  // namespace pst::ndb
