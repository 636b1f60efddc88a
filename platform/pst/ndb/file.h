#pragma once
// The file a node database lives in: read and write at an offset, size, flush.
// The disk implementation is for real stores, the memory one for tests and
// tools; a wrapper can inject faults (tests do, to simulate a crash).

#include "platform/pst/bytes.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace pst::ndb {

class File {
public:
    virtual ~File() = default;
    // Throws pst::Error (Corrupt) when the range is past the end of the file.
    virtual void read(std::uint64_t offset, std::span<std::byte> out) const = 0;
    virtual void write(std::uint64_t offset, ByteSpan data) = 0;
    virtual std::uint64_t size() const = 0;
    // Returns once everything written so far is on stable storage.
    virtual void flush() = 0;

    Bytes readBytes(std::uint64_t offset, std::size_t n) const;
};

class MemoryFile final : public File {
public:
    MemoryFile() = default;
    explicit MemoryFile(Bytes data) : m_data(std::move(data)) {}

    void read(std::uint64_t offset, std::span<std::byte> out) const override;
    void write(std::uint64_t offset, ByteSpan data) override;
    std::uint64_t size() const override { return m_data.size(); }
    void flush() override {}

    const Bytes& data() const { return m_data; }
    Bytes& data() { return m_data; }

private:
    Bytes m_data;
};

// Consecutive writes are gathered into one system call: a store is written
// block by block, mostly one after the other. What is gathered reaches the
// file before any read of that range, at flush() and when the object goes.
// The system is asked to start putting each large write on the disk at once
// (it is no promise: flush() is), so that a flush finds little left to wait
// for: a conversion's commit after each folder of 25 MB waited 50 ms for the
// disk while nothing else went on, some 2 s in a 1 GB store.
class DiskFile final : public File {
public:
    enum class Mode { Read, ReadWrite, Create };  // Create truncates or makes a new file
    // Throws pst::Error (Io) naming the path when the file cannot be opened.
    DiskFile(const std::filesystem::path& path, Mode mode);
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    void read(std::uint64_t offset, std::span<std::byte> out) const override;
    void write(std::uint64_t offset, ByteSpan data) override;
    std::uint64_t size() const override { return m_size; }
    void flush() override;

private:
    void writeThrough(std::uint64_t offset, ByteSpan data) const;
    void writePending() const;
    // Notes bytes passed to the system; asks it to start writing them to the disk once enough are.
    void startWriting(std::uint64_t offset, std::size_t size) const;

    std::filesystem::path m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    // Gathered writes, not yet passed to the system (mutable: a read sends them first).
    mutable Bytes m_pending;
    mutable std::uint64_t m_pendingOffset = 0;
    // Bytes written since the last flush or hint to the system, and the range they lie in.
    struct Unstarted {
        std::uint64_t bytes = 0;
        std::uint64_t first = 0;
        std::uint64_t end = 0;
    };
    mutable Unstarted m_unstarted;
};

}  // namespace pst::ndb
