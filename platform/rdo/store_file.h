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

// Gives the finished file `from` the name `to` in the same folder, failing
// (EOleSysError E_FAIL naming `to`) when `to` exists, and makes the new name
// durable. `from` is removed either way.
void placeNewFile(const QString& from, const QString& to);

}  // namespace rdo
