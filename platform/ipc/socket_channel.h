#pragma once
// The local stream socket that stands in for the named pipe of the import
// server: a Unix socket named after the server in a folder only this user can
// enter ($XDG_RUNTIME_DIR when it is owned by the user with mode 0700, else
// the private temporary folder), so both programs compute the same path.
//
// Both ends check the other's user: the server refuses every peer of another
// user and the client talks only to a server of its own user. A lock file
// beside the socket belongs to the running server; a second server finds it
// taken and does not replace the first one's socket.

#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>

#include <sys/types.h>

namespace ipc {

// A failed exchange: code is the system's error number (EPIPE for a peer
// that went away, ETIMEDOUT for one that stopped answering).
class EChannelError : public std::runtime_error {
public:
    EChannelError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// The folder of the sockets, checked (a real folder, owned by this user,
// closed to everyone else). Throws EChannelError when there is none.
QString socketFolder();
QString socketPath(const QString& serverName);

// Waiting without a limit.
inline constexpr int kNoTimeout = -1;

// One connected stream socket, owned.
class TSocketChannel {
public:
    explicit TSocketChannel(int fd) : m_fd(fd) {}
    ~TSocketChannel();
    TSocketChannel(const TSocketChannel&) = delete;
    TSocketChannel& operator=(const TSocketChannel&) = delete;

    // Reads exactly size bytes. timeoutMs bounds each wait for more bytes;
    // stop, when given, is looked at every 100 ms and ends the wait with
    // ECANCELED. A peer that closes gives EPIPE.
    void read(char* buffer, std::int64_t size, int timeoutMs, const std::atomic<bool>* stop = nullptr);
    // Writes all bytes without raising SIGPIPE.
    void write(const char* data, std::int64_t size, int timeoutMs);
    // The peer's user id (SO_PEERCRED).
    uid_t peerUid() const;
    pid_t peerPid() const;

private:
    void wait(short events, int timeoutMs, const std::atomic<bool>* stop);
    int m_fd;
};

// Connects to the server's socket. Null when no server listens there;
// throws EChannelError when the folder is unsafe or the listening process
// belongs to another user.
std::unique_ptr<TSocketChannel> connectToServer(const QString& serverName);

class TListener {
public:
    // Takes the server's lock and listens, replacing a stale socket. Null
    // when another server holds the lock; throws EChannelError otherwise.
    static std::unique_ptr<TListener> listen(const QString& serverName);
    ~TListener();  // removes the socket, then frees the lock
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    struct Accepted {
        std::unique_ptr<TSocketChannel> channel;  // null: nothing came, or refused
        bool refused = false;                     // a peer of another user, already closed
        uid_t peerUid = 0;
    };
    // Waits up to timeoutMs for a client.
    Accepted accept(int timeoutMs);

private:
    TListener(int lockFd, int socketFd, QString path) : m_lockFd(lockFd), m_socketFd(socketFd), m_path(std::move(path)) {}
    int m_lockFd;
    int m_socketFd;
    QString m_path;
};

}  // namespace ipc
