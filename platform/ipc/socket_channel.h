#pragma once
// The local stream socket that stands in for the named pipe of the import
// server: a Unix socket named after the server in a folder only this user can
// enter ($XDG_RUNTIME_DIR when it is owned by the user with mode 0700, else
// the private temporary folder), so both programs compute the same path. The
// private temporary folder may be a fresh one of this process (when another
// user took its usual name), so a client that starts the server hands it
// down (sys::kPrivateTempVariable).
//
// Both ends check the other's user: the server refuses every peer of another
// user and the client talks only to a server of its own user. A lock file
// beside the socket belongs to the running server; a second server finds it
// taken and does not replace the first one's socket.

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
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

class TStopSignal;

// The folder of the sockets, checked (a real folder, owned by this user,
// closed to everyone else). Throws EChannelError when there is none, also
// when the folder handed down is not such a folder.
QString socketFolder();
QString socketPath(const QString& serverName);

// Waiting without a limit.
inline constexpr int kNoTimeout = -1;

using Clock = std::chrono::steady_clock;

// What ends a wait on the socket: perWaitMs for each wait for more bytes
// (ETIMEDOUT), the deadline for the whole exchange (ETIMEDOUT), the stop
// signal at once (ECANCELED).
struct TWaitBounds {
    int perWaitMs = kNoTimeout;
    std::optional<Clock::time_point> deadline;
    const TStopSignal* stop = nullptr;
};

// One connected stream socket, owned.
class TSocketChannel {
public:
    explicit TSocketChannel(int fd) : m_fd(fd) {}
    ~TSocketChannel();
    TSocketChannel(const TSocketChannel&) = delete;
    TSocketChannel& operator=(const TSocketChannel&) = delete;

    // Waits within the bounds until bytes come or the peer closes, reading
    // none; raises as read does.
    void waitForBytes(const TWaitBounds& bounds);
    // Reads exactly size bytes within the bounds. A peer that closes gives EPIPE.
    void read(char* buffer, std::int64_t size, const TWaitBounds& bounds);
    void read(char* buffer, std::int64_t size, int timeoutMs, const TStopSignal* stop = nullptr)
    {
        read(buffer, size, TWaitBounds{timeoutMs, std::nullopt, stop});
    }
    // Writes all bytes without raising SIGPIPE; timeoutMs bounds each wait
    // for room.
    void write(const char* data, std::int64_t size, int timeoutMs, const TStopSignal* stop = nullptr);
    // The peer's user id (SO_PEERCRED).
    uid_t peerUid() const;
    pid_t peerPid() const;
    // Whether bytes wait to be read (false also for a peer that closed).
    bool hasBytes() const;
    // For a poll over many connections.
    int fd() const { return m_fd; }

private:
    void wait(short events, const TWaitBounds& bounds);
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
    ~TListener();  // removes the socket and the lock file, then frees the lock
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    struct Accepted {
        std::unique_ptr<TSocketChannel> channel;  // null: nothing came, or refused
        bool refused = false;                     // a peer of another user, already closed
        uid_t peerUid = 0;
    };
    // Waits up to timeoutMs for a client; stop ends the wait at once.
    Accepted accept(int timeoutMs, const TStopSignal* stop = nullptr);
    // Readable when a client waits to be accepted.
    int fd() const { return m_socketFd; }

private:
    TListener(int lockFd, int socketFd, QString path) : m_lockFd(lockFd), m_socketFd(socketFd), m_path(std::move(path))
    {
    }
    int m_lockFd;
    int m_socketFd;
    QString m_path;
};

}  // namespace ipc
