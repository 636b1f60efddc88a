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
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace engine {

// An open file read in windows of 64 KiB, the last 256 used kept (16 MiB at
// most). libpff reads a message's index pages, heap and data blocks a few
// hundred bytes to 8 KiB at a time, and comes back to the same pages for each
// of the message's attachments and sub nodes; the blocks of one message lie
// within a window or so, while those of the next message may lie megabytes
// away. Windows much larger than a message's blocks read bytes nobody asks
// for (with eight of 256 KiB, a store of 48 KiB attachments was read four
// times over), and too few of them are evicted before libpff comes back. A
// window starts at the 4 KiB page the read that needs it starts in, not at a
// multiple of its own size: a message's blocks that straddled such a multiple
// cost two windows, and the 1 GB store was read 2.5 times over. Reads at least
// a window long go to the file directly.
//
// A small read that no window holds and that does not go on from the last
// read (above all the index pages of a large store, each a 512-byte or 4 KiB
// page of its own, scattered over the whole file) reads only the 4 KiB page it
// lies in, the last 1,024 of them kept (4 MiB): a window for each would read
// 60 KiB that nobody asks for, and take the windows from the messages' blocks.
//
// What read() gives is what a read of the file at the position gives: short
// only at the end of the file, -1 when the file cannot be read and nothing
// was. A buffer is only as large as the file needs and is not cleared first,
// and buffers are made as they are first needed: a small store costs neither
// 20 MiB of buffers nor the page faults of filling them.
class WindowedFile {
public:
    static constexpr std::size_t kWindowBytes = std::size_t(64) << 10;
    static constexpr std::size_t kWindows = 256;
    static constexpr std::size_t kPageBytes = std::size_t(4) << 10;
    static constexpr std::size_t kPages = 1024;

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
    std::uint64_t fileBytesRead() const { return m_fileBytesRead; }

private:
    struct Window {
        off64_t start = -1;
        std::size_t length = 0;
        std::unique_ptr<std::uint8_t[]> bytes;
        // Its place in the pieces' order of use.
        std::list<std::size_t>::iterator inOrder;

        bool holds(off64_t offset) const { return offset >= start && offset - start < off64_t(length); }
    };

    // Pieces of the file of one size, each starting at a page, the least
    // recently used going when more are needed than are kept. Pieces may
    // overlap; all but those cut short by the file's end have the same size,
    // so the one starting last at or before an offset holds it if any does.
    struct Pieces {
        Pieces(std::size_t pieceBytes, std::size_t piecesKept) : bytes(pieceBytes), kept(piecesKept) {}

        std::size_t bytes;
        std::size_t kept;
        std::vector<Window> windows;
        // Each piece's place in `windows` by its start.
        std::map<off64_t, std::size_t> byStart;
        // The places in `windows`, the most recently used first: a miss
        // costs no walk of a thousand pieces for the one to go.
        std::list<std::size_t> order;
        // The piece last asked for, which the next read mostly falls in.
        const Window* last = nullptr;

        void used(Window& piece) { order.splice(order.begin(), order, piece.inOrder); }

        // The piece holding the offset, if one is kept.
        const Window* find(off64_t offset);
        // A piece to fill, taken from the least recently used when all are
        // in use; it holds nothing until filled() is told.
        Window& take(off64_t fileSize);
        void filled(Window& piece, off64_t start, std::size_t length);
    };

    ssize_t preadFull(std::uint8_t* buffer, std::size_t size, off64_t offset);
    // The piece of `pieces` holding the offset, read from the page the
    // offset lies in when none holds it; null when the read fails.
    const Window* pieceAt(Pieces& pieces, off64_t offset);

    int m_fd;
    off64_t m_size;
    off64_t m_position = 0;
    // Where the last read ended: a read starting there reads on, as does
    // the first read from the file's start.
    off64_t m_lastEnd = 0;
    Pieces m_windows{kWindowBytes, kWindows};
    Pieces m_pages{kPageBytes, kPages};
    std::size_t m_reads = 0;
    std::size_t m_fileReads = 0;
    std::uint64_t m_fileBytesRead = 0;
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
