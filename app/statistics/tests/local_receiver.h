#pragma once
// A statistics receiver on 127.0.0.1 for tests: accepts connections on the
// test's thread and reads whole HTTP requests, answering each as told.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>

#include <memory>

namespace app_test {

struct ReceivedRequest {
    QByteArray head;  // request line and headers
    QByteArray body;
};

class LocalReceiver {
public:
    LocalReceiver();
    QString url(const QString& path = QStringLiteral("/collect")) const;
    quint16 port() const { return m_server.serverPort(); }

    // Waits up to timeoutMs for a connection; false when none came.
    bool waitForConnection(int timeoutMs);
    // Reads one request from the last connection (up to timeoutMs).
    bool readRequest(ReceivedRequest& request, int timeoutMs);
    // Answers the last connection and closes it.
    void answer(const QByteArray& statusLineAndHeaders = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n");
    // The last connection was closed by the client within timeoutMs.
    bool peerClosed(int timeoutMs);
    int connections() const { return m_connections; }
    // The first bytes that arrived on the last connection.
    QByteArray firstBytes(int timeoutMs);

private:
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    int m_connections = 0;
};

// Threads of this process, from /proc/self/task.
int ThreadCount();
// Their names, sorted.
QStringList ThreadNames();
// Open socket descriptors of this process, from /proc/self/fd.
int SocketCount();

}  // namespace app_test
