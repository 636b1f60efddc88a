#include "app/statistics/tests/local_receiver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>

#include <string_view>

#include <unistd.h>

namespace app_test {

LocalReceiver::LocalReceiver()
{
    m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
}

QString LocalReceiver::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

bool LocalReceiver::waitForConnection(int timeoutMs)
{
    if (!m_server.waitForNewConnection(timeoutMs))
        return false;
    m_socket = m_server.nextPendingConnection();
    ++m_connections;
    return m_socket != nullptr;
}

bool LocalReceiver::readRequest(ReceivedRequest& request, int timeoutMs)
{
    if (!m_socket)
        return false;
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        data += m_socket->readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            request.head = data.left(end);
            qsizetype length = 0;
            for (const QByteArray& line : request.head.split('\n')) {
                if (line.trimmed().toLower().startsWith("content-length:"))
                    length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
            if (data.size() >= end + 4 + length) {
                request.body = data.mid(end + 4, length);
                return true;
            }
        }
        m_socket->waitForReadyRead(50);
    }
    return false;
}

void LocalReceiver::answer(const QByteArray& statusLineAndHeaders)
{
    if (!m_socket)
        return;
    m_socket->write(statusLineAndHeaders + "Connection: close\r\n\r\n");
    m_socket->waitForBytesWritten(1000);
    m_socket->disconnectFromHost();
}

bool LocalReceiver::peerClosed(int timeoutMs)
{
    if (!m_socket)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            return true;
        m_socket->waitForReadyRead(50);
        m_socket->readAll();
    }
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

QByteArray LocalReceiver::firstBytes(int timeoutMs)
{
    if (!m_socket)
        return {};
    m_socket->waitForReadyRead(timeoutMs);
    return m_socket->readAll();
}

int ThreadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QStringList ThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.absoluteFilePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    names.sort();
    return names;
}

int SocketCount()
{
    int sockets = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const QByteArray path = fds.absoluteFilePath(fd).toLocal8Bit();
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
            std::string_view(target).starts_with("socket:"))
            ++sockets;
    }
    return sockets;
}

}  // namespace app_test
