/*
 * Finds a folder closed to other users, connects or listens on a Unix stream socket inside it, and
 * moves bytes over the connected descriptor with bounded waits. Client and listener both go
 * through socketPath, so one server name leads them to the same file. The listener must win the
 * lock file before it touches the socket file. Reads and writes do not block in recv or send; they
 * block in wait, which polls the socket beside the stop signal.
 */
#include "platform/ipc/socket_channel.h"

#include "platform/ipc/stop_signal.h"

#include "platform/system/file_name_bytes.h"
#include "platform/system/private_temp_folder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ipc {

namespace {

bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link to a private folder is refused. A mode of 0750
    // leaves 050 after the mask and is refused too; 0700 leaves 0.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

[[noreturn]] void fail(int code, const std::string& what)
{
    throw EChannelError(code, what + ": " + std::strerror(code));
}

sockaddr_un addressOf(const QString& path)
{
    const QByteArray bytes = sys::EncodeFileName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison keeps one byte for the ending zero that the cleared struct provides: with the
    // 108 bytes of Linux, 107 is the longest path. Cutting a longer one short would name another
    // file.
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        fail(ENAMETOOLONG, "the socket path is too long: " + bytes.toStdString());
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

ucred credentialsOf(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        fail(errno, "cannot tell the peer of the socket");
    return cred;
}

}  // namespace

QString socketFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && isPrivateFolder(runtime))
        return sys::DecodeFileName(runtime);
    QString folder;
    try {
        folder = sys::privateTempFolder();
    } catch (const std::system_error& e) {
        throw EChannelError(e.code().value(), e.what());
    }
    if (!isPrivateFolder(sys::EncodeFileName(folder)))
        fail(EACCES, "the folder " + folder.toStdString() + " is open to other users");
    return folder;
}

QString socketPath(const QString& serverName)
{
    return socketFolder() + QLatin1Char('/') + serverName;
}

TSocketChannel::~TSocketChannel()
{
    ::close(m_fd);
}

void TSocketChannel::wait(short events, const TWaitBounds& bounds)
{
    std::optional<Clock::time_point> deadline = bounds.deadline;
    if (bounds.perWaitMs != kNoTimeout) {
        const auto step = Clock::now() + std::chrono::milliseconds(bounds.perWaitMs);
        // The earlier limit wins: 1000 ms for each wait with 300 ms left to the deadline waits 300
        // ms.
        if (!deadline || step < *deadline)
            deadline = step;
    }
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Measured anew on each round, so signals that interrupt poll cannot stretch the wait.
            // Less than a whole millisecond left counts as zero and times out.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                fail(ETIMEDOUT, "the peer did not answer in time");
            timeout = int(std::min<long long>(left, 1 << 30));
        }
        pollfd p[2] = {{m_fd, events, 0}, {bounds.stop ? bounds.stop->fd() : -1, POLLIN, 0}};
        const int n = ::poll(p, bounds.stop ? 2 : 1, timeout);
        if (n < 0 && errno != EINTR)
            fail(errno, "waiting on the socket failed");
        // Looked at before the socket, so a stop wins even when bytes are ready.
        if (n > 0 && bounds.stop && p[1].revents != 0)
            fail(ECANCELED, "the exchange was stopped");
        if (n > 0)
            return;
    }
}

void TSocketChannel::waitForBytes(const TWaitBounds& bounds)
{
    wait(POLLIN, bounds);
}

void TSocketChannel::read(char* buffer, std::int64_t size, const TWaitBounds& bounds)
{
    while (size > 0) {
        // Each round gets a fresh perWaitMs, so a slow peer that keeps sending is bounded in total
        // only by the deadline.
        wait(POLLIN, bounds);
        // Readiness can prove false; then recv gives EAGAIN and the loop waits again instead of
        // blocking past the bounds.
        const ssize_t n = ::recv(m_fd, buffer, size_t(size), MSG_DONTWAIT);
        if (n > 0) {
            buffer += n;
            size -= n;
        } else if (n == 0) {
            fail(EPIPE, "the connection was closed");
        } else if (errno != EAGAIN && errno != EINTR) {
            fail(errno, "reading from the socket failed");
        }
    }
}

void TSocketChannel::write(const char* data, std::int64_t size, int timeoutMs, const TStopSignal* stop)
{
    while (size > 0) {
        // Sends first and waits only when the socket has no room, so the timeout and the stop
        // signal count only from then.
        const ssize_t n = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            wait(POLLOUT, TWaitBounds{timeoutMs, std::nullopt, stop});
        } else {
            fail(n < 0 ? errno : EPIPE, "writing to the socket failed");
        }
    }
}

uid_t TSocketChannel::peerUid() const
{
    return credentialsOf(m_fd).uid;
}

bool TSocketChannel::hasBytes() const
{
    char byte;
    // Peeking leaves the byte for read. A closed peer gives 0 and an empty socket -1, so neither
    // counts.
    return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

pid_t TSocketChannel::peerPid() const
{
    return credentialsOf(m_fd).pid;
}

std::unique_ptr<TSocketChannel> connectToServer(const QString& serverName)
{
    const sockaddr_un address = addressOf(socketPath(serverName));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail(errno, "cannot make a socket");
    auto channel = std::make_unique<TSocketChannel>(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The file is missing, or nobody listens on it: both mean no server, not a failure.
        if (errno == ENOENT || errno == ECONNREFUSED)
            return nullptr;
        fail(errno, std::string("cannot connect to ") + address.sun_path);
    }
    if (channel->peerUid() != ::geteuid())
        fail(EACCES, std::string("the server at ") + address.sun_path + " runs as another user");
    return channel;
}

std::unique_ptr<TListener> TListener::listen(const QString& serverName)
{
    const QString path = socketPath(serverName);
    const QByteArray lockPath = sys::EncodeFileName(path + QStringLiteral(".lock"));
    int lockFd = -1;
    // A server that ends removes its lock file while it holds the lock: a
    // lock won on a file no longer at the path is no lock, and is taken again.
    for (int attempt = 0; lockFd < 0; ++attempt) {
        lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd < 0)
            fail(errno, "cannot open the lock file " + lockPath.toStdString());
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(lockFd);
            if (error == EWOULDBLOCK)
                return nullptr;
            fail(error, "cannot lock " + lockPath.toStdString());
        }
        struct stat held {};
        struct stat named {};
        // Example: we open the file, its owner unlinks it and exits, and our flock then wins on
        // the unlinked file. Another server could create and lock a new file at the path, and both
        // would believe they hold the lock. In that case the inodes differ, or lstat finds
        // nothing.
        if (::fstat(lockFd, &held) != 0 || ::lstat(lockPath.constData(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            ::close(lockFd);
            lockFd = -1;
            if (attempt >= 8)
                fail(EAGAIN, "cannot lock " + lockPath.toStdString() + ": it is removed and made again");
        }
    }
    // The lock is ours, so a socket left at the path belongs to a server that
    // is gone.
    const sockaddr_un address = addressOf(path);
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is set before listen, and a socket not yet listening refuses connections, so nobody
    // connects before the mode is 0600.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::close(lockFd);
        fail(error, std::string("cannot listen at ") + address.sun_path);
    }
    return std::unique_ptr<TListener>(new TListener(lockFd, fd, path));
}

TListener::~TListener()
{
    ::unlink(sys::EncodeFileName(m_path).constData());
    // Under the lock: a server starting now finds either this file still
    // locked or none (see listen).
    ::unlink(sys::EncodeFileName(m_path + QStringLiteral(".lock")).constData());
    ::close(m_socketFd);
    ::close(m_lockFd);
}

TListener::Accepted TListener::accept(int timeoutMs, const TStopSignal* stop)
{
    Accepted result;
    pollfd p[2] = {{m_socketFd, POLLIN, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    // A timeout, a poll error and a stop alone all give the empty result. When a client and the
    // stop are both there, the client is still taken.
    if (::poll(p, stop ? 2 : 1, timeoutMs) <= 0 || p[0].revents == 0)
        return result;
    const int fd = ::accept4(m_socketFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return result;
    auto channel = std::make_unique<TSocketChannel>(fd);
    result.peerUid = channel->peerUid();
    if (result.peerUid != ::geteuid()) {
        // The local channel closes the connection on return; peerUid stays for the caller to
        // report.
        result.refused = true;
        return result;
    }
    result.channel = std::move(channel);
    return result;
}

}  // namespace ipc
