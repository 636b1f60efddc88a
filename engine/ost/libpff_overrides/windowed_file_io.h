#pragma once
// The store file handed to libpff through a libbfio handle of the engine's
// own, which reads the file in aligned windows and keeps the last few hundred.
//
// libpff's own file handle costs each block it reads a seek and a read of its
// own, some 8 KiB at a time; most of a store's blocks lie near the ones read
// before them, so one read of a window serves many. The bytes handed out are
// the file's, whichever way they were read. The libbfio functions are looked up
// in the running program (libpff brings its libbfio along): where they are
// missing, libpff opens the file itself.

#include "engine/ost/libpff_api.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

// An open file read in 64 KiB windows aligned to their size, the last 256
// used kept (16 MiB at most). libpff reads a message's index pages, heap and
// data blocks a few hundred bytes to 8 KiB at a time, and comes back to the
// same pages for each of the message's attachments and sub nodes; the blocks
// of one message lie within a few windows, while those of the next message
// may lie megabytes away. Windows much larger than a message's blocks read
// bytes nobody asks for (with eight of 256 KiB, a store of 48 KiB attachments
// was read four times over), and too few of them are evicted before libpff
// comes back. Reads at least a window long go to the file directly. What
// read() gives is what a read of the file at the position gives: short only
// at the end of the file, -1 when the file cannot be read and nothing was. A
// window's buffer is only as large as the file needs and is not cleared
// first, and buffers are made as windows are first needed: a small store
// costs neither 16 MiB of buffers nor the page faults of filling them.
class WindowedFile {
public:
    static constexpr std::size_t kWindowBytes = std::size_t(64) << 10;
    static constexpr std::size_t kWindows = 256;

    // Takes the descriptor, which the destructor closes.
    WindowedFile(int fd, off64_t size);
    ~WindowedFile();
    WindowedFile(const WindowedFile&) = delete;
    WindowedFile& operator=(const WindowedFile&) = delete;

    ssize_t read(std::uint8_t* buffer, std::size_t size);
    // SEEK_SET, SEEK_CUR or SEEK_END; -1, the position kept, before the start.
    off64_t seek(off64_t offset, int whence);

    off64_t size() const { return m_size; }
    std::size_t reads() const { return m_reads; }
    std::size_t fileReads() const { return m_fileReads; }

private:
    struct Window {
        off64_t start = -1;
        std::size_t length = 0;
        std::uint64_t used = 0;
        std::unique_ptr<std::uint8_t[]> bytes;
    };

    ssize_t preadFull(std::uint8_t* buffer, std::size_t size, off64_t offset);
    // The window holding the offset, read when none holds it; null when the
    // read fails.
    const Window* windowAt(off64_t offset);

    int m_fd;
    off64_t m_size;
    off64_t m_position = 0;
    std::vector<Window> m_windows;
    // Each window's place in m_windows by its start.
    std::unordered_map<off64_t, std::size_t> m_byStart;
    // The window the last read ended in, which the next read mostly starts in.
    const Window* m_last = nullptr;
    std::uint64_t m_clock = 0;
    std::size_t m_reads = 0;
    std::size_t m_fileReads = 0;
};

// Opens the file for libpff: through a windowed handle where libbfio is at
// hand, else with libpff_file_open. Keep it alive until libpff_file_close of
// the file is done; it frees the handle. On failure errno tells the system's
// reason where there was one.
class WindowedFileOpen {
public:
    WindowedFileOpen() = default;
    ~WindowedFileOpen();
    WindowedFileOpen(const WindowedFileOpen&) = delete;
    WindowedFileOpen& operator=(const WindowedFileOpen&) = delete;

    // libpff_file_open's answer (1 when open).
    int open(libpff_file_t* file, const char* path, libpff_error_t** error);

    // Whether the file went through the windowed handle.
    bool windowed() const { return m_handle != nullptr; }
    // Reads libpff asked for, and the reads of the file they cost.
    std::size_t reads() const;
    std::size_t fileReads() const;

private:
    void* m_handle = nullptr;  // libbfio_handle_t, which owns m_file
    WindowedFile* m_file = nullptr;
};

}  // namespace engine
