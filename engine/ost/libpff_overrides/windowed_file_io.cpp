/*
 * Reads a file in pieces kept in memory and gives libpff access to them through a libbfio handle
 * whose callbacks lead to a WindowedFile. A read is answered from a kept window, else from a newly
 * read window or, when small and scattered, a single page; one as large as a window goes straight
 * to the caller's buffer. WindowedFileOpen builds the handle and owns it, so it must outlive
 * libpff's use of the file. Where the handle cannot be made, libpff opens the path itself. Reads
 * and seeks share one position and the kept pieces without locking, so calls on one file must not
 * overlap.
 */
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

// Rounds down to a page's start: with pages of 4096 bytes, 10000 gives 8192. The offset must not
// be negative, as the remainder would then round it up.
off64_t pageOf(off64_t offset)
{
    return offset - offset % off64_t(WindowedFile::kPageBytes);
}

using HandleInitialize = decltype(&libbfio_handle_initialize);
using HandleFree = decltype(&libbfio_handle_free);

struct Libbfio {
    HandleInitialize initialize = nullptr;
    HandleFree free = nullptr;
};

// libbfio as the running program has it: the one libpff was linked with.
const Libbfio& libbfio()
{
    // Looked up once, on first use. The functions are otherwise named only in decltype, which
    // needs no symbol at link time; either pointer may be null, which open() checks.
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
    // Compared before the loop moves the position. A seek leaves m_lastEnd alone, so seeking to
    // where the last read ended still counts as reading on.
    const bool readsOn = m_position == m_lastEnd;
    // A lambda, so that each early return still passes the update of m_lastEnd below. A failure
    // after some bytes were copied gives their count; -1 means none were.
    const ssize_t result = [&]() -> ssize_t {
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
            const Window* window = m_windows.find(m_position);
            if (!window) {
                // Both ends must lie in one page: 512 bytes at 5632 do (page 4096), 8192 bytes
                // never do.
                const bool onePage = !readsOn && pageOf(m_position) == pageOf(m_position + off64_t(wanted) - 1);
                window = pieceAt(onePage ? m_pages : m_windows, m_position);
            }
            if (!window)
                return done > 0 ? ssize_t(done) : -1;
            const std::size_t at = std::size_t(m_position - window->start);
            // The position is below m_size, so this needs a file that has shrunk since it was
            // opened. Going on would loop without progress or copy from beyond the piece.
            if (at >= window->length)
                break;  // the file ended inside the window
            const std::size_t piece = std::min(wanted, window->length - at);
            std::memcpy(buffer + done, window->bytes.get() + at, piece);
            done += piece;
            m_position += off64_t(piece);
        }
        return ssize_t(done);
    }();
    m_lastEnd = m_position;
    return result;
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
    // From position 5, an offset of -6 is refused and the position stays 5. Going past the end is
    // allowed; a read there gives 0.
    if (offset < 0 && -offset > base)
        return -1;
    m_position = base + offset;
    return m_position;
}

ssize_t WindowedFile::preadFull(std::uint8_t* buffer, std::size_t size, off64_t offset)
{
    // An interrupted try is repeated and must not leave its EINTR in the caller's errno. A real
    // failure keeps its own errno.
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
        m_fileBytesRead += std::uint64_t(got);
    }
    return ssize_t(done);
}

const WindowedFile::Window* WindowedFile::Pieces::find(off64_t offset)
{
    // The last piece is already the most recently used, so neither the map nor the order needs
    // touching.
    if (last && last->holds(offset))
        return last;
    // Finds the piece with the greatest start not after the offset. Windows may overlap, but being
    // equally long except at the file's end, no earlier one reaches further.
    auto after = byStart.upper_bound(offset);
    if (after == byStart.begin())
        return nullptr;
    Window& piece = windows[std::prev(after)->second];
    if (!piece.holds(offset))
        return nullptr;
    used(piece);
    last = &piece;
    return &piece;
}

WindowedFile::Window& WindowedFile::Pieces::take(off64_t fileSize)
{
    last = nullptr;
    if (windows.size() < kept) {
        // No piece reaches past the file's end, so none needs more than the
        // file's size, and a file has no more pieces than pages: the vector
        // never moves the pieces `last` points at.
        if (windows.empty())
            windows.reserve(std::min<std::size_t>(kept, std::size_t(fileSize / off64_t(kPageBytes)) + 1));
        Window& piece = windows.emplace_back();
        piece.bytes.reset(new std::uint8_t[std::size_t(std::min<off64_t>(off64_t(bytes), fileSize))]);
        piece.inOrder = order.insert(order.begin(), windows.size() - 1);
        return piece;
    }
    // Recycles the least recently used piece. It leaves the map before its bytes are overwritten,
    // so a failed read cannot leave it findable under its old start.
    Window& piece = windows[order.back()];
    byStart.erase(piece.start);
    piece.start = -1;
    return piece;
}

void WindowedFile::Pieces::filled(Window& piece, off64_t start, std::size_t length)
{
    piece.start = start;
    piece.length = length;
    used(piece);
    byStart.emplace(start, std::size_t(&piece - windows.data()));
    last = &piece;
}

const WindowedFile::Window* WindowedFile::pieceAt(Pieces& pieces, off64_t offset)
{
    if (const Window* kept = pieces.find(offset))
        return kept;
    const off64_t start = pageOf(offset);
    Window& piece = pieces.take(m_size);
    // Read no further than the end the file had when it was opened: finding
    // the end costs no read of its own.
    const std::size_t length = std::size_t(std::min<off64_t>(off64_t(pieces.bytes), m_size - start));
    // On failure the piece is not passed to filled(), so it stays out of the map.
    const ssize_t got = preadFull(piece.bytes.get(), length, start);
    if (got < 0)
        return nullptr;
    pieces.filled(piece, start, std::size_t(got));
    return &piece;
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
    // Deleting the WindowedFile also closes its descriptor.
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
    // Freeing the handle deletes the WindowedFile through freeIo, so m_file must not be deleted
    // here as well.
    if (m_handle) {
        auto* handle = static_cast<libbfio_handle_t*>(m_handle);
        libbfio().free(&handle, nullptr);
    }
}

int WindowedFileOpen::open(libpff_file_t* file, const char* path, libpff_error_t** error)
{
    // A second open on the same object also goes to libpff directly, keeping the first handle
    // intact.
    if (m_handle || !libbfio().initialize || !libbfio().free)
        return libpff_file_open(file, path, LIBPFF_OPEN_READ, error);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat64 status {};
    if (::fstat64(fd, &status) != 0) {
        // close() may change errno, and the caller should see why fstat64 failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    auto* windowed = new WindowedFile(fd, status.st_size);
    libbfio_handle_t* handle = nullptr;
    // The managed flag makes the handle the owner of the WindowedFile. Until this succeeds it is
    // still ours, hence the delete below.
    if (libbfio().initialize(&handle, reinterpret_cast<intptr_t*>(windowed), freeIo, cloneIo, openIo, closeIo, readIo,
                             writeIo, seekIo, existsIo, isOpenIo, sizeIo, LIBBFIO_FLAG_IO_HANDLE_MANAGED,
                             nullptr) != 1) {
        delete windowed;
        return libpff_file_open(file, path, LIBPFF_OPEN_READ, error);
    }
    // Stored before libpff opens the file, so the destructor frees the handle even if that open
    // fails.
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
