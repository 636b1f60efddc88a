#include "engine/ost/libpff_overrides/windowed_file_io.h"

#include <libbfio.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

// Declared by libpff's header only with libbfio's, which the engine's view of
// libpff leaves out.
extern "C" int libpff_file_open_file_io_handle(libpff_file_t* file, libbfio_handle_t* handle, int flags,
                                               libpff_error_t** error);

namespace engine {

namespace {

using HandleInitialize = decltype(&libbfio_handle_initialize);
using HandleFree = decltype(&libbfio_handle_free);

struct Libbfio {
    HandleInitialize initialize = nullptr;
    HandleFree free = nullptr;
};

// libbfio as the running program has it: the one libpff was linked with.
const Libbfio& libbfio()
{
    static const Libbfio functions{
        reinterpret_cast<HandleInitialize>(dlsym(RTLD_DEFAULT, "libbfio_handle_initialize")),
        reinterpret_cast<HandleFree>(dlsym(RTLD_DEFAULT, "libbfio_handle_free")),
    };
    return functions;
}

}  // namespace

WindowedFile::WindowedFile(int fd, off64_t size) : m_fd(fd), m_size(size) {}

WindowedFile::~WindowedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ssize_t WindowedFile::read(std::uint8_t* buffer, std::size_t size)
{
    ++m_reads;
    std::size_t done = 0;
    while (done < size && m_position < m_size) {
        const std::size_t wanted = size - done;
        // A read as large as a window gains nothing from one.
        if (wanted >= kWindowBytes) {
            const ssize_t got = preadFull(buffer + done, wanted, m_position);
            if (got < 0)
                return done > 0 ? ssize_t(done) : -1;
            done += std::size_t(got);
            m_position += got;
            if (std::size_t(got) < wanted)
                break;
            continue;
        }
        const Window* window = windowAt(m_position);
        if (!window)
            return done > 0 ? ssize_t(done) : -1;
        const std::size_t at = std::size_t(m_position - window->start);
        if (at >= window->length)
            break;  // the file ended inside the window
        const std::size_t piece = std::min(wanted, window->length - at);
        std::memcpy(buffer + done, window->bytes.get() + at, piece);
        done += piece;
        m_position += off64_t(piece);
    }
    return ssize_t(done);
}

off64_t WindowedFile::seek(off64_t offset, int whence)
{
    off64_t base = 0;
    if (whence == SEEK_CUR)
        base = m_position;
    else if (whence == SEEK_END)
        base = m_size;
    else if (whence != SEEK_SET)
        return -1;
    if (offset < 0 && -offset > base)
        return -1;
    m_position = base + offset;
    return m_position;
}

ssize_t WindowedFile::preadFull(std::uint8_t* buffer, std::size_t size, off64_t offset)
{
    const int callerErrno = errno;
    std::size_t done = 0;
    while (done < size) {
        ++m_fileReads;
        const ssize_t got = ::pread64(m_fd, buffer + done, size - done, offset + off64_t(done));
        if (got < 0 && errno == EINTR) {
            errno = callerErrno;
            continue;
        }
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return ssize_t(done);
}

const WindowedFile::Window* WindowedFile::windowAt(off64_t offset)
{
    const off64_t start = offset - offset % off64_t(kWindowBytes);
    if (m_last && m_last->start == start)
        return m_last;
    if (const auto found = m_byStart.find(start); found != m_byStart.end()) {
        Window& window = m_windows[found->second];
        window.used = ++m_clock;
        m_last = &window;
        return &window;
    }
    m_last = nullptr;
    // No window reaches past the file's end, so none needs more than the
    // file's size.
    const std::size_t capacity = std::size_t(std::min<off64_t>(off64_t(kWindowBytes), m_size));
    Window* taken = nullptr;
    if (m_windows.size() < kWindows) {
        if (m_windows.empty())
            m_windows.reserve(std::min<std::size_t>(kWindows, std::size_t(m_size / off64_t(kWindowBytes)) + 1));
        taken = &m_windows.emplace_back();
        taken->bytes.reset(new std::uint8_t[capacity]);
    } else {
        // Misses are rare beside hits: a walk for the least recently used
        // costs less than keeping the windows in order on every hit.
        taken = &*std::min_element(m_windows.begin(), m_windows.end(),
                                   [](const Window& a, const Window& b) { return a.used < b.used; });
        m_byStart.erase(taken->start);
        taken->start = -1;
    }
    // Read no further than the end the file had when it was opened: finding
    // the end costs no read of its own.
    const std::size_t length = std::size_t(std::min<off64_t>(off64_t(capacity), m_size - start));
    const ssize_t got = preadFull(taken->bytes.get(), length, start);
    if (got < 0)
        return nullptr;
    taken->start = start;
    taken->length = std::size_t(got);
    taken->used = ++m_clock;
    m_byStart.emplace(start, std::size_t(taken - m_windows.data()));
    m_last = taken;
    return taken;
}

namespace {

WindowedFile* of(intptr_t* io)
{
    return reinterpret_cast<WindowedFile*>(io);
}

// The handle's callbacks. The file is opened before libpff sees the handle
// and closed with it, so libpff neither opens nor closes it; a clone (which
// libpff's reading does not make) is refused.
int freeIo(intptr_t** io, libbfio_error_t**)
{
    if (io) {
        delete of(*io);
        *io = nullptr;
    }
    return 1;
}
int cloneIo(intptr_t**, intptr_t*, libbfio_error_t**)
{
    return -1;
}
int openIo(intptr_t*, int flags, libbfio_error_t**)
{
    return flags == LIBBFIO_OPEN_READ ? 1 : -1;
}
int closeIo(intptr_t*, libbfio_error_t**)
{
    return 0;
}
ssize_t readIo(intptr_t* io, std::uint8_t* buffer, std::size_t size, libbfio_error_t**)
{
    return io && buffer ? of(io)->read(buffer, size) : -1;
}
ssize_t writeIo(intptr_t*, const std::uint8_t*, std::size_t, libbfio_error_t**)
{
    return -1;
}
off64_t seekIo(intptr_t* io, off64_t offset, int whence, libbfio_error_t**)
{
    return io ? of(io)->seek(offset, whence) : -1;
}
int existsIo(intptr_t*, libbfio_error_t**)
{
    return 1;
}
int isOpenIo(intptr_t*, libbfio_error_t**)
{
    return 1;
}
int sizeIo(intptr_t* io, size64_t* size, libbfio_error_t**)
{
    if (!io || !size)
        return -1;
    *size = size64_t(of(io)->size());
    return 1;
}

}  // namespace

WindowedFileOpen::~WindowedFileOpen()
{
    if (m_handle) {
        auto* handle = static_cast<libbfio_handle_t*>(m_handle);
        libbfio().free(&handle, nullptr);
    }
}

int WindowedFileOpen::open(libpff_file_t* file, const char* path, libpff_error_t** error)
{
    if (m_handle || !libbfio().initialize || !libbfio().free)
        return libpff_file_open(file, path, LIBPFF_OPEN_READ, error);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat64 status {};
    if (::fstat64(fd, &status) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    auto* windowed = new WindowedFile(fd, status.st_size);
    libbfio_handle_t* handle = nullptr;
    if (libbfio().initialize(&handle, reinterpret_cast<intptr_t*>(windowed), freeIo, cloneIo, openIo, closeIo, readIo,
                             writeIo, seekIo, existsIo, isOpenIo, sizeIo, LIBBFIO_FLAG_IO_HANDLE_MANAGED,
                             nullptr) != 1) {
        delete windowed;
        return libpff_file_open(file, path, LIBPFF_OPEN_READ, error);
    }
    m_handle = handle;
    m_file = windowed;
    return libpff_file_open_file_io_handle(file, handle, LIBPFF_OPEN_READ, error);
}

std::size_t WindowedFileOpen::reads() const
{
    return m_file ? m_file->reads() : 0;
}

std::size_t WindowedFileOpen::fileReads() const
{
    return m_file ? m_file->fileReads() : 0;
}

}  // namespace engine
