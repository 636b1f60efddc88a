#pragma once
// An unnamed temporary file for message values too large for memory: made
// with O_TMPFILE in the private temporary folder (where the file system
// lacks it: created exclusively and unlinked at once), so nobody else can
// open it and the system frees it when the last holder closes it or the
// process dies.

#include <cstdint>

namespace ipc {

class SpillFile {
public:
    // Throws std::system_error when no file can be made.
    SpillFile();
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends and returns the offset the bytes start at; throws on a short write.
    std::int64_t append(const char* data, std::int64_t size);
    // Throws when the range cannot be read whole.
    void read(std::int64_t offset, char* buffer, std::int64_t size) const;
    std::int64_t size() const { return m_size; }

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

}  // namespace ipc
