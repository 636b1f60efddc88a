#pragma once
// The writer that hands each folder and item to the import server halvex,
// for a destination this process cannot write itself. It stands behind the
// converter's writer interface, so the one folder walk drives both roads.
//
// Making it connects to the server (starting it hidden, without arguments,
// from the program's folder when none runs) and opens the destination
// there; a background task sends "alive" so that the server does not stop
// for idleness while the conversion runs.
//
// Failures: a server that cannot be reached raises EIPCError "Can not connect
// to pst import engine"; a broken, silent or confused connection raises
// EIPCError "PST engine error " + the system's error code, and so does every
// later request; a server without room for the connection raises EIPCError
// with its reply. The server's refusal of a request raises its text (the
// user needs to know why a file, a folder or an item was not written): for
// an item the converter logs and counts it, for the file or a folder it ends
// the run. A store's write error (a full disk) is raised as the EOleSysError
// the server's writer raised, so that it ends the run as on the direct road.
//
// However the walk ends, also by an exception, the client says "close"
// before it lets the connection go, so that the server it started stops at
// once instead of after its idle time; Commit (the converter's, before it
// reports a folder converted) has the server make what was sent durable.

#include "engine/writer/pst_import.h"
#include "engine/writer/writer_lost.h"
#include "platform/ipc/message_data.h"

#include <QHash>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ipc {
class TSocketChannel;
}

namespace engine {

class EIPCError : public EWriterLost {
public:
    using EWriterLost::EWriterLost;
};

struct TipcOptions {
    QString serverName = QStringLiteral("Halvex.exe");
    // Empty: "halvex" in the program's folder.
    QString serverProgram;
    int keepAliveMs = 10000;
    // How long a reply may take to begin; the server's work on one request
    // (a large mail) falls inside it.
    int replyTimeoutMs = 10 * 60 * 1000;
    // How long to keep trying to connect after starting the server.
    int startTimeoutMs = 10001;
};

class TipcPSTImport final : public IPSTWriter {
public:
    TipcPSTImport(const QString& destination, TipcOptions options = {});
    ~TipcPSTImport() override;

    rdo::Folder GetRoot() override;
    rdo::Folder AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) override;
    rdo::Folder AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) override;
    // "addfolder" with "level" and "role": a server that knows no role makes the level by name.
    rdo::Folder AddRoleFolder(rdo::FolderRole Role, const rdo::Folder& Parent, const QString& Name,
                              const QString& FolderType) override;
    void AddMail(const rdo::Folder& Folder, const QStringList& Lines, const TPSTRecipients& Recipients,
                 const TPSTFields& Fields, IPSTAttaches* Attaches, const rdo::SourceItem* Source) override;
    void AddContact(const rdo::Folder* Folder, const QString& Contact, IPSTAttaches* Attaches,
                    const rdo::SourceItem* Source) override;
    void AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields, const TPSTRecipients& Recipients,
                        IPSTAttaches* Attaches, const rdo::SourceItem* Source) override;
    // "commit": raises when the server cannot make the PST durable.
    void Commit() override;
    void NameNewStore(const QString& Name) override;
    // "close": the server commits the PST; a failed commit raises its text.
    void Close() override;
    // "close", then the PST is removed here when the server made it for
    // this run: the server keeps no state of a closed file to decide it.
    bool Discard() override;

    struct Reply {
        QString result;
        QString error;
        std::uint32_t errorCode = 0;  // the store's error code, when the server gave one
    };
    // A request of command with "command" already written; the exchange is
    // atomic against the keep-alive task.
    std::unique_ptr<ipc::TMessageData> NewRequest(const QString& command);
    // replyTimeoutMs: kNoTimeout for the options' bound.
    Reply SendRequest(const ipc::TMessageData& request, int replyTimeoutMs = -1);

private:
    void connect();
    void keepAlive();
    rdo::Folder addFolder(const rdo::Folder& parent, const QString& name, const QString& type, bool level,
                          rdo::FolderRole role = rdo::FolderRole::Ordinary);
    QString idOf(const rdo::Folder& folder) const;
    void writeFolder(ipc::TStreamStorage& data, const rdo::Folder* folder) const;
    // Sends and raises the server's error text.
    QString sendChecked(const ipc::TMessageData& request);
    // "close" once, when the connection still stands; reports nothing.
    void closeQuietly();

    TipcOptions FOptions;
    std::unique_ptr<ipc::TSocketChannel> FIPCClient;
    std::mutex FLock;  // one exchange at a time on FIPCClient
    int FBrokenCode = 0;
    bool FCloseSent = false;
    std::int64_t FLastId = 0;
    std::thread FAliveTask;
    std::mutex FAliveMutex;
    std::condition_variable FAliveWake;
    bool FAliveTerminate = false;
    std::vector<QString> FFolderIds;               // by the handle in rdo::Folder; 0 is the store's root
    QHash<QString, std::uint32_t> FFolderHandles;  // the handles of FFolderIds but the root's
    QString FDestination;                          // absolute, as the server was given it
    bool FNewStore = false;                        // no file was there when the server was asked to open it
};

// The server road's writer factory for the converter.
std::function<std::unique_ptr<IPSTWriter>(const QString& destination)> ImportServerWriterFactory();

}  // namespace engine
