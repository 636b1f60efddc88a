#pragma once
// The file side of a PST store being written: one writer at a time, and a
// new store that appears under its name only when whole, never over a file
// another run made meanwhile.

#include <QString>

namespace rdo {

// An exclusive lock on the file at `path`, held while the object lives.
// Readers are not kept out; another writer's lock fails at once. Throws
// EOleSysError (E_FAIL) naming the file when it cannot be opened or another
// process holds the lock.
class StoreLock {
public:
    explicit StoreLock(const QString& path);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int m_fd = -1;
};

// A file made for `destination` that takes that name only when place() is
// called, never over a file another run made meanwhile. Where the file
// system can, it has no name at all until then, so a process killed while
// writing it leaves nothing behind; elsewhere it is a hidden temporary file
// beside the destination, removed when the object dies unplaced.
class NewFile {
public:
    // Throws EOleSysError (E_FAIL) naming `destination` when the folder
    // cannot hold a new file.
    explicit NewFile(const QString& destination);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Where the file is reached while it is being written.
    const QString& path() const { return m_path; }
    enum class Existing { Refuse, Replace };
    // Gives it the destination's name and makes the name durable. A file of
    // that name is refused (EOleSysError E_FAIL naming the destination) or
    // replaced, as asked.
    void place(Existing existing = Existing::Refuse);

private:
    QString m_destination;
    QString m_path;
    int m_fd = -1;  // the unnamed file; -1 for a named temporary
    bool m_placed = false;
};

}  // namespace rdo
