#pragma once
// The import server's core: it listens on the socket of "Halvex.exe",
// performs each request on its PST writer and stops after an idle time (60
// seconds unless TARVEL_HALVEX_IDLE_MS says otherwise), or 10 ms after
// "close", whatever its connections are doing then.
//
// One program converts at a time: the connection whose "openfile" opened the
// PST owns it until it sends "close" or goes away, and then the PST is
// committed and closed. Requests of other connections that need the PST are
// refused meanwhile, and so is their "close"; a "close" from a connection
// without the PST ends the server only when no other connection is there.
// Folder ids from a request name only folders this server handed out for
// the PST that is open.
//
// No peer can exhaust it: a connection waits without a thread until its
// first request begins, and is closed when none began within silentMs; a
// client (a connection that brought a request) has a thread, given back
// when it ends, and loses it, and its connection, once it has sent nothing
// for pauseMs after a reply; beyond maxConnections clients a further
// connection that brings a request waits up to slotWaitMs for a client to
// end, and is then told so in a reply and closed; a request must arrive
// whole within messageMs of its first byte (longer in proportion to its
// size). Only a request keeps the server from its idle stop.

#include "engine/writer/pst_import.h"
#include "platform/ipc/message_data.h"
#include "platform/ipc/stop_signal.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace ipc {
class TListener;
class TSocketChannel;
}  // namespace ipc

namespace halvex {

class TPSTServerData : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString serverName = QStringLiteral("Halvex.exe");
        int idleMs = 60000;
        int messageMs = 5000;
        int maxConnections = 64;
        int silentMs = 5000;
        // tarvel says "alive" every 10 seconds whatever its walk is doing (a
        // large attachment read from the OST), and a client silent for the
        // idle time would see the server stop anyway.
        int pauseMs = 60000;
        // A silent client's slot is free by then.
        int slotWaitMs = 60000;
    };
    // The settings of this run; tests shorten them with TARVEL_HALVEX_IDLE_MS,
    // TARVEL_HALVEX_MESSAGE_MS, TARVEL_HALVEX_MAX_CONNECTIONS,
    // TARVEL_HALVEX_SILENT_MS, TARVEL_HALVEX_PAUSE_MS and
    // TARVEL_HALVEX_SLOT_WAIT_MS.
    static Settings FromEnvironment();

    explicit TPSTServerData(Settings settings);
    ~TPSTServerData() override;

    // Listens; false when another server already does. Throws
    // ipc::EChannelError when the socket cannot be made.
    bool Start();
    // Frees the writer (committing the PST) and stops listening; emits Finished.
    void ShutdownServer();

    using ConnectionId = std::uint64_t;
    // Fills reply for request; the error of a failing handler goes to the
    // reply's "error". Runs on the connection's thread.
    void ExecuteRequest(const ipc::TMessageData& request, ipc::TMessageData& reply, ConnectionId connection);
    // The connection went away: its PST is committed and closed.
    void ConnectionEnded(ConnectionId connection);

signals:
    // One line per request: its command, the description (the last PST path or
    // folder name) and the result, or the error when failed is set.
    void Log(const QString& command, const QString& description, const QString& result, bool failed);
    void Finished();

private:
    struct Connection {
        std::unique_ptr<ipc::TSocketChannel> channel;
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    // A connection that brought a request while every slot was taken.
    struct Queued {
        std::unique_ptr<ipc::TSocketChannel> channel;
        std::chrono::steady_clock::time_point since;
    };
    void acceptLoop();
    // Serves the queued clients that slots have come free for, and refuses
    // those that waited too long.
    void admitQueued(std::deque<Queued>& queued);
    // Gives the connection a thread; false when the system has none left
    // (the peer is told so).
    bool startServing(std::unique_ptr<ipc::TSocketChannel> channel);
    // Joins the threads of connections that ended; returns how many live.
    std::size_t reapConnections();
    // Tells the peer why it is not served, and closes the connection.
    void refuse(ipc::TSocketChannel& channel, const QString& why);
    void serve(Connection& connection, ConnectionId id);
    void requestStarted();
    void requestEnded(bool close);
    // What the request leaves out goes to `warnings`, a line each.
    QString handle(const QString& command, const ipc::TStreamStorage& data, ConnectionId connection, bool& close,
                   QStringList& warnings);
    engine::TPSTImport& writerOf(ConnectionId connection);
    rdo::Folder ResolveFolder(const QString& id);
    const rdo::Folder* ResolveItemFolder(const ipc::TStreamStorage& data, rdo::Folder& storage);
    QString idOf(const rdo::Folder& folder);
    QString DoOpenFile(const ipc::TStreamStorage& data, ConnectionId connection);
    QString DoAddFolder(const ipc::TStreamStorage& data, ConnectionId connection);
    QString DoAddMail(const ipc::TStreamStorage& data, ConnectionId connection, QStringList& warnings);
    QString DoAddContact(const ipc::TStreamStorage& data, ConnectionId connection, QStringList& warnings);
    QString DoAddAppointment(const ipc::TStreamStorage& data, ConnectionId connection, QStringList& warnings);
    QString DoClose(ConnectionId connection, bool& close);
    void closeWriter();

    Settings FSettings;
    QTimer tmrClose;
    int FActiveRequests = 0;  // on the window's thread
    std::unique_ptr<ipc::TListener> FIPCServer;
    ipc::TStopSignal FStop;
    std::thread FAcceptThread;
    std::mutex FThreadsLock;
    std::list<Connection> FConnections;  // on the accept thread, and at shutdown
    std::atomic<int> FLiveConnections{0};
    ConnectionId FNextConnection = 1;

    std::mutex FWriterLock;  // the writer and everything below
    std::unique_ptr<engine::TPSTImport> FPSTImport;
    ConnectionId FOwner = 0;
    std::uint32_t FStoreTag = 0;
    QHash<QString, rdo::Folder> FFolders;
    QString FDesc;
};

}  // namespace halvex
