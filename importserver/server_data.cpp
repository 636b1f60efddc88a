/*
 * Runs the import server: it takes connections, reads their requests and carries them out on one
 * PST writer that all connections share. One thread accepts and queues connections, each admitted
 * connection is served on a thread of its own, and the idle timer and its count of running
 * requests stay on the object's thread. A request goes from serve through ExecuteRequest and
 * handle to a Do method, and its result or error goes back in the reply. FWriterLock guards the
 * writer, its owner, the folder ids and FDesc; FThreadsLock guards the connection list. The
 * connection that opened the PST owns it until it closes it or disconnects, and other connections'
 * writing requests are turned away meanwhile.
 */
#include "importserver/server_data.h"

#include "engine/ipc/request_names.h"
#include "importserver/freed_memory.h"
#include "importserver/server_adapters.h"
#include "platform/ipc/waiting_room.h"
#include "platform/ipc/wire_form.h"
#include "platform/rdo/ole_error.h"

#include <QDir>
#include <QRandomGenerator>

#include <stdexcept>

namespace halvex {

namespace rq = engine::request;

namespace {

// halvex is the 32-bit program to MAPI.
constexpr int kServerBits = 32;
// The wait between the end of the last running request and the shutdown once a close has been
// accepted. A request that starts within it stops the timer again.
constexpr int kCloseDelayMs = 10;
// A client that stops in the middle of a request, or does not take its
// reply, is dropped after this.
constexpr int kWithinRequestMs = 30000;
// A refusal is one small reply, which the socket takes at once.
constexpr int kRefusalWriteMs = 200;
// Connections that have not said anything yet, at most: far more than
// clients ever come at once, far fewer than the descriptors a process has.
constexpr std::size_t kWaitingRoomSize = 256;
// A slot is given back on a client's own thread: while clients wait for
// one, the accept loop looks this often.
constexpr int kSlotPollMs = 20;
// After a request this large, the memory it took goes back to the system.
constexpr std::int64_t kLargeRequestBytes = 1 << 20;

QString tooManyConnections(int maxConnections)
{
    return QStringLiteral("The import server has too many connections (%1)").arg(maxConnections);
}

// Leaves the setting at its default when the variable is unset, no number, zero or negative: "abc"
// fails the conversion, "0" converts but is not above zero.
void readSetting(const char* variable, int& setting)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    if (ok && value > 0)
        setting = value;
}

}  // namespace

TPSTServerData::Settings TPSTServerData::FromEnvironment()
{
    Settings settings;
    readSetting("TARVEL_HALVEX_IDLE_MS", settings.idleMs);
    readSetting("TARVEL_HALVEX_MESSAGE_MS", settings.messageMs);
    readSetting("TARVEL_HALVEX_MAX_CONNECTIONS", settings.maxConnections);
    readSetting("TARVEL_HALVEX_SILENT_MS", settings.silentMs);
    readSetting("TARVEL_HALVEX_PAUSE_MS", settings.pauseMs);
    readSetting("TARVEL_HALVEX_SLOT_WAIT_MS", settings.slotWaitMs);
    return settings;
}

// The timer is set up here but first runs in Start, so an object that was never started does not
// time out.
TPSTServerData::TPSTServerData(Settings settings) : FSettings(std::move(settings))
{
    tmrClose.setSingleShot(true);
    tmrClose.setInterval(FSettings.idleMs);
    QObject::connect(&tmrClose, &QTimer::timeout, this, &TPSTServerData::ShutdownServer);
}

TPSTServerData::~TPSTServerData()
{
    if (FIPCServer)
        ShutdownServer();
}

// False means that listen gave no listener, and then neither thread nor timer exists. An exception
// from listen passes to the caller in the same state.
bool TPSTServerData::Start()
{
    FIPCServer = ipc::TListener::listen(FSettings.serverName);
    if (!FIPCServer)
        return false;
    FAcceptThread = std::thread([this] { acceptLoop(); });
    tmrClose.start();
    return true;
}

// Runs on the object's thread, never on a connection's, which would then join itself. The order
// matters: FStop ends the waits, the accept thread is joined first so that no connection is added
// while the list is being joined, and the listener goes last because acceptLoop uses it until it
// returns.
void TPSTServerData::ShutdownServer()
{
    tmrClose.stop();
    FStop.set();
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    {
        // Held while joining, so nothing that serve calls may take FThreadsLock, or the shutdown
        // would wait forever.
        std::lock_guard<std::mutex> lock(FThreadsLock);
        for (Connection& c : FConnections)
            c.thread.join();
        FConnections.clear();
    }
    {
        std::lock_guard<std::mutex> lock(FWriterLock);
        FDesc.clear();
        // No client is left to receive an error, so it is logged, and Finished is still emitted
        // for whoever waits to quit.
        try {
            closeWriter();
        } catch (const std::exception& e) {
            emit Log(QStringLiteral("shutdown"), QString(), QString::fromStdString(e.what()), true);
        }
    }
    FIPCServer.reset();
    emit Finished();
}

// Joins the threads that have set their finished flag, which is their last act, so the join is
// short. The count returned still includes a connection that finishes just after its flag was
// looked at; the next round picks it up.
std::size_t TPSTServerData::reapConnections()
{
    std::lock_guard<std::mutex> lock(FThreadsLock);
    for (auto it = FConnections.begin(); it != FConnections.end();) {
        if (it->finished) {
            it->thread.join();
            it = FConnections.erase(it);
        } else {
            ++it;
        }
    }
    return FConnections.size();
}

// Called on the accept thread, so the time spent here delays all other newcomers; hence the short
// write limit. The channel is closed by whoever owns it, after the return.
void TPSTServerData::refuse(ipc::TSocketChannel& channel, const QString& why)
{
    emit Log(QStringLiteral("connect"), QString(), why, true);
    // Sent before any request: the id is empty, as it answers none.
    ipc::TMessageData reply;
    reply.Data.WriteString(rq::kError, why);
    try {
        ipc::writeMessage(channel, reply, kRefusalWriteMs, &FStop);
    } catch (const ipc::EChannelError&) {
        // The peer is gone or does not read: closing is all that is left.
    }
}

void TPSTServerData::acceptLoop()
{
    ipc::TWaitingRoom room(FSettings.silentMs, kWaitingRoomSize);
    std::deque<Queued> queued;  // oldest first
    while (!FStop.isSet()) {
        // With an empty queue nothing but the room needs watching, so one second is enough; with a
        // queue the loop must also notice freed slots, which do not wake this wait.
        ipc::TWaitingRoom::Events events = room.wait(*FIPCServer, queued.empty() ? 1000 : kSlotPollMs, &FStop);
        for (const uid_t user : events.refusedUsers)
            emit Log(QStringLiteral("connect"), QString(), QStringLiteral("Refused a connection of user %1").arg(user),
                     true);
        for (std::unique_ptr<ipc::TSocketChannel>& channel : events.ready) {
            // Their requests wait in the system's buffers, not in ours; the
            // queue is bounded all the same.
            if (queued.size() >= kWaitingRoomSize) {
                // The message names the connection limit, though it is the full queue that turns
                // this one away.
                refuse(*channel, tooManyConnections(FSettings.maxConnections));
                continue;
            }
            queued.push_back({std::move(channel), ipc::Clock::now()});
        }
        if (!queued.empty())
            admitQueued(queued);
    }
}

// Slots go to the oldest first. With a limit of 2, one live connection and three queued, the first
// is started, and the other two stay until a slot is free or they have waited slotWaitMs.
void TPSTServerData::admitQueued(std::deque<Queued>& queued)
{
    std::size_t live = reapConnections();
    while (!queued.empty() && live < std::size_t(FSettings.maxConnections)) {
        std::unique_ptr<ipc::TSocketChannel> channel = std::move(queued.front().channel);
        queued.pop_front();
        // A failed start has already been refused and takes no slot, so the next in the queue is
        // tried for it.
        if (startServing(std::move(channel)))
            ++live;
    }
    const auto waitedTooLong = ipc::Clock::now() - std::chrono::milliseconds(FSettings.slotWaitMs);
    // The queue is in order of arrival, so the first entry that is young enough ends the search.
    while (!queued.empty() && queued.front().since <= waitedTooLong) {
        refuse(*queued.front().channel, tooManyConnections(FSettings.maxConnections));
        queued.pop_front();
    }
}

bool TPSTServerData::startServing(std::unique_ptr<ipc::TSocketChannel> channel)
{
    std::lock_guard<std::mutex> lock(FThreadsLock);
    // The new thread keeps a reference to this entry, so FConnections must be a container whose
    // entries stay in place when others are added or erased.
    Connection& c = FConnections.emplace_back();
    c.channel = std::move(channel);
    const ConnectionId id = FNextConnection++;
    // Counted before the thread starts, so that a close handled on it already finds its own
    // connection in the number.
    ++FLiveConnections;
    try {
        c.thread = std::thread([this, &c, id] {
            serve(c, id);
            c.finished = true;
        });
    } catch (const std::system_error& e) {
        --FLiveConnections;
        refuse(*c.channel, QStringLiteral("The import server cannot serve another connection: ") +
                               QString::fromStdString(e.what()));
        FConnections.pop_back();
        return false;
    }
    return true;
}

void TPSTServerData::serve(Connection& connection, ConnectionId id)
{
    ipc::TWireLimits limits;
    limits.wholeMessageMs = FSettings.messageMs;
    ipc::TSocketChannel& channel = *connection.channel;
    try {
        for (;;) {
            try {
                // The pause between requests is timed here, separately from the request itself:
                // once bytes are there, readMessage below applies its own limits. FStop ends this
                // wait too.
                channel.waitForBytes(ipc::TWaitBounds{FSettings.pauseMs, std::nullopt, &FStop});
            } catch (const ipc::EChannelError& e) {
                // Just the timeout is handled here; other channel errors go to the outer handler,
                // which leaves ECANCELED and EPIPE unlogged as ordinary ends.
                if (e.code() != ETIMEDOUT)
                    throw;
                emit Log(QStringLiteral("disconnect"), QString(),
                         QStringLiteral("Closed a connection that sent nothing for %1 s after its last reply")
                             .arg(FSettings.pauseMs / 1000.0),
                         true);
                break;
            }
            ipc::TReadResult in = ipc::readMessage(channel, limits, ipc::kNoTimeout, kWithinRequestMs, &FStop);
            if (in.status == ipc::TReadStatus::End)
                break;
            ipc::TMessageData reply;
            // Copied before the status is looked at, so an invalid message is answered under its
            // own id too, and the connection goes on to the next request.
            reply.ID = in.message->ID;
            if (in.status == ipc::TReadStatus::Invalid) {
                reply.Data.WriteString(rq::kError, in.error);
                emit Log(QStringLiteral("?"), QString(), in.error, true);
            } else {
                ExecuteRequest(*in.message, reply, id);
            }
            // What a large request was made into is freed by now.
            const bool large = ipc::entriesSize(in.message->Data) > kLargeRequestBytes;
            // Freed before the reply is written: a client slow to take it can hold this thread for
            // up to 30 seconds, and the request's memory should not wait with it. The size is
            // taken first, as it needs the message.
            in.message.reset();
            if (large)
                ReturnFreedMemory();
            ipc::writeMessage(channel, reply, kWithinRequestMs, &FStop);
        }
    } catch (const ipc::EChannelError& e) {
        if (e.code() != ECANCELED && e.code() != EPIPE)
            emit Log(QStringLiteral("disconnect"), QString(), QString::fromStdString(e.what()), true);
    }
    // The local reference `channel` is dead from here on. The live count drops only after
    // ConnectionEnded, so a PST still being committed counts as a live connection.
    connection.channel.reset();
    ConnectionEnded(id);
    --FLiveConnections;
}

// A client that leaves without a close still gets its PST committed. For a connection that owns
// none this does nothing.
void TPSTServerData::ConnectionEnded(ConnectionId connection)
{
    std::lock_guard<std::mutex> lock(FWriterLock);
    if (!FPSTImport || FOwner != connection)
        return;
    // Copied now, since closeWriter gives up the writer and the log lines below still need the
    // path.
    const QString path = FPSTImport->FPSTFileName;
    try {
        closeWriter();
        emit Log(QStringLiteral("disconnect"), path, QStringLiteral("committed"), false);
    } catch (const std::exception& e) {
        emit Log(QStringLiteral("disconnect"), path, QString::fromStdString(e.what()), true);
    }
}

// The caller holds FWriterLock. The members are cleared before Close runs, so if it raises, no PST
// counts as open and the next openfile starts afresh.
void TPSTServerData::closeWriter()
{
    if (!FPSTImport)
        return;
    std::unique_ptr<engine::TPSTImport> writer = std::move(FPSTImport);
    FOwner = 0;
    FFolders.clear();
    writer->Close();
}

// This and requestEnded run on the object's thread, where the timer lives, so the counter needs no
// lock.
void TPSTServerData::requestStarted()
{
    ++FActiveRequests;
    tmrClose.stop();
}

// With two requests running, the first to end brings the count to 1 and the timer stays stopped;
// the second brings it to 0 and starts it. The shortened interval is not put back, so after a
// close the server ends soon after whichever request is last.
void TPSTServerData::requestEnded(bool close)
{
    if (close)
        tmrClose.setInterval(kCloseDelayMs);
    if (--FActiveRequests == 0)
        tmrClose.start();
}

void TPSTServerData::ExecuteRequest(const ipc::TMessageData& request, ipc::TMessageData& reply, ConnectionId connection)
{
    // Queued to the object's thread and not waited for: during a shutdown that thread is joining
    // this one, and waiting would block both. Posts from one thread arrive in order, so the start
    // is counted before the end.
    QMetaObject::invokeMethod(this, [this] { requestStarted(); });
    reply.ID = request.ID;
    const QString command = QString::fromUtf8(request.Data.ReadUTF8String(rq::kCommand));
    bool close = false;
    QString description;
    QStringList warnings;
    try {
        const QString result = handle(command, request.Data, connection, close, warnings);
        if (!result.isEmpty())
            reply.Data.WriteString(rq::kResult, result);
        {
            // FDesc is shared by all connections: it is the last PST path or folder name that any
            // of them set, so an added item is logged under that.
            std::lock_guard<std::mutex> lock(FWriterLock);
            description = FDesc;
        }
        for (const QString& warning : warnings)
            emit Log(command, description, QStringLiteral("warning: ") + warning, false);
        emit Log(command, description, result, false);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        reply.Data.WriteString(rq::kError, message);
        // The client raises a store's error as the writer raised it, so
        // that a full disk ends its run as it does on the direct road.
        if (const auto* ole = dynamic_cast<const EOleSysError*>(&e))
            reply.Data.WriteCardinal(rq::kErrorCode, ole->ErrorCode());
        {
            std::lock_guard<std::mutex> lock(FWriterLock);
            description = FDesc;
        }
        emit Log(command, description, message, true);
    }
    QMetaObject::invokeMethod(this, [this, close] { requestEnded(close); });
}

// Commands match in any letter case. The Do methods take FWriterLock themselves and it is not
// recursive, so it must not be held when they are called; commit and the store's name have no
// method and lock here.
QString TPSTServerData::handle(const QString& command, const ipc::TStreamStorage& data, ConnectionId connection,
                               bool& close, QStringList& warnings)
{
    const QString c = command.toLower();
    if (c == rq::kOpenFile)
        return DoOpenFile(data, connection);
    if (c == rq::kClose)
        return DoClose(connection, close);
    if (c == rq::kCommit) {
        std::lock_guard<std::mutex> lock(FWriterLock);
        writerOf(connection).Commit();
        return rq::kOk;
    }
    if (c == rq::kStoreName) {
        std::lock_guard<std::mutex> lock(FWriterLock);
        writerOf(connection).NameNewStore(data.ReadString(rq::kName));
        return rq::kOk;
    }
    if (c == rq::kAddFolder)
        return DoAddFolder(data, connection);
    if (c == rq::kAddMail)
        return DoAddMail(data, connection, warnings);
    if (c == rq::kAddContact)
        return DoAddContact(data, connection, warnings);
    if (c == rq::kAddAppointment)
        return DoAddAppointment(data, connection, warnings);
    // Does no work, but as a request it restarts the idle time.
    if (c == rq::kAlive)
        return rq::kOk;
    throw std::runtime_error(("Unknown request: " + command).toStdString());
}

QString TPSTServerData::DoClose(ConnectionId connection, bool& close)
{
    std::lock_guard<std::mutex> lock(FWriterLock);
    // Another program's conversion keeps the server up.
    if (FPSTImport && FOwner != connection)
        throw std::runtime_error("The import server is writing a PST for another program");
    if (FPSTImport) {
        // Set before the commit, so the server ends even when the commit fails and the client gets
        // the error.
        close = true;
        // The PST is committed now, so that a failing commit reaches the client.
        closeWriter();
    } else {
        // A client without a PST is done with the server; others that are
        // connected may not be.
        close = FLiveConnections == 1;
    }
    return rq::kOk;
}

// The caller holds FWriterLock for as long as it uses the reference; otherwise another thread
// could close the writer under it.
engine::TPSTImport& TPSTServerData::writerOf(ConnectionId connection)
{
    if (!FPSTImport)
        throw std::runtime_error("No PST is open: \"openfile\" must come first");
    if (FOwner != connection)
        throw std::runtime_error("The import server is writing a PST for another program");
    return *FPSTImport;
}

// The id is the store's tag and the folder's nid in hexadecimal: tag 0x1a2b and nid 0x8022 give
// "00001A2B00008022". The same nid gives the same id again and replaces its entry.
QString TPSTServerData::idOf(const rdo::Folder& folder)
{
    const QString id = QStringLiteral("%1%2")
                           .arg(FStoreTag, 8, 16, QLatin1Char('0'))
                           .arg(folder.nid, 8, 16, QLatin1Char('0'))
                           .toUpper();
    FFolders.insert(id, folder);
    return id;
}

// Needs FWriterLock and an open PST, which callers make sure of through writerOf. An empty id is
// the root; others must match an id from idOf exactly, and an unknown one is quoted at no more
// than 64 characters.
rdo::Folder TPSTServerData::ResolveFolder(const QString& id)
{
    if (id.isEmpty())
        return FPSTImport->GetRoot();
    const auto it = FFolders.constFind(id);
    if (it == FFolders.constEnd())
        throw std::runtime_error(("No folder of the open PST has the id " + id.left(64)).toStdString());
    return *it;
}

// Null means the default folder for the item's kind. Otherwise the pointer is to `storage`, which
// the caller must keep alive until the writer is done.
const rdo::Folder* TPSTServerData::ResolveItemFolder(const ipc::TStreamStorage& data, rdo::Folder& storage)
{
    if (data.ReadBoolean(rq::kDefaultFolder))
        return nullptr;
    storage = ResolveFolder(QString::fromUtf8(data.ReadUTF8String(rq::kFolder)));
    return &storage;
}

QString TPSTServerData::DoOpenFile(const ipc::TStreamStorage& data, ConnectionId connection)
{
    const QString path = data.ReadString(rq::kPst);
    // The server's own folder means nothing to the client.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw std::runtime_error(("The PST path must be absolute: \"" + path + "\"").toStdString());
    std::lock_guard<std::mutex> lock(FWriterLock);
    if (FPSTImport && FOwner != connection)
        throw std::runtime_error("The import server is writing a PST for another program");
    // Opening again on the same connection commits the PST before it. If that fails, the new one
    // is not opened; a bad path was refused earlier and leaves the old one open.
    closeWriter();
    // Set before the writer is made, so a failure to open is logged with its path.
    FDesc = path;
    FPSTImport = std::make_unique<engine::TPSTImport>(path, kServerBits);
    FOwner = connection;
    // Two PSTs can have folders with equal nids; a fresh tag keeps an id the client kept from an
    // earlier PST from naming a folder of this one.
    FStoreTag = QRandomGenerator::global()->generate();
    return rq::kOk;
}

QString TPSTServerData::DoAddFolder(const ipc::TStreamStorage& data, ConnectionId connection)
{
    std::lock_guard<std::mutex> lock(FWriterLock);
    engine::TPSTImport& writer = writerOf(connection);
    const QString name = data.ReadString(rq::kName);
    FDesc = name;
    const QString type = QString::fromUtf8(data.ReadUTF8String(rq::kType));
    const rdo::Folder parent = ResolveFolder(QString::fromUtf8(data.ReadUTF8String(rq::kRootId)));
    // An ordinary folder's role finds none of the store's own: the level is found or made by name.
    const rdo::FolderRole role = rq::roleOfName(data.ReadUTF8String(rq::kRole));
    const rdo::Folder folder = data.ReadBoolean(rq::kLevel) ? writer.AddRoleFolder(role, parent, name, type)
                                                            : writer.AddFolder(parent, name, type);
    return idOf(folder);
}

QString TPSTServerData::DoAddMail(const ipc::TStreamStorage& data, ConnectionId connection, QStringList& warnings)
{
    std::lock_guard<std::mutex> lock(FWriterLock);
    engine::TPSTImport& writer = writerOf(connection);
    // Comes before the text is split and the lists are built, as those are what takes the memory.
    CheckRequestMemory(data);
    const QStringList lines = SplitMailText(data.ReadString(rq::kEml));
    const engine::TPSTRecipients recipients = ReadAllRecipients(Borrowed(data), &warnings);
    // Borrows the request's values without owning them, so the writer must be done with the lists
    // when AddMail returns. It fetches elements during that call, so warnings may still be added
    // then.
    TPSTServerAttaches attachments(Borrowed(data), 0, &warnings);
    const engine::TPSTFields fields = ReadFields(data, rq::kMailFields);
    rdo::Folder storage;
    const rdo::Folder* folder = ResolveItemFolder(data, storage);
    const std::optional<rdo::SourceItem> source = ReadSource(data, &warnings);
    // The inbox is looked up just when the request asks for the default folder.
    writer.AddMail(folder ? *folder : writer.GetInbox(), lines, recipients, fields, &attachments,
                   source ? &*source : nullptr);
    return rq::kOk;
}

QString TPSTServerData::DoAddContact(const ipc::TStreamStorage& data, ConnectionId connection, QStringList& warnings)
{
    std::lock_guard<std::mutex> lock(FWriterLock);
    engine::TPSTImport& writer = writerOf(connection);
    CheckRequestMemory(data);
    TPSTServerAttaches attachments(Borrowed(data), 0, &warnings);
    const std::optional<rdo::SourceItem> source = ReadSource(data, &warnings);
    rdo::Folder storage;
    // A null folder is passed on, and the writer picks the place; DoAddMail settles that itself
    // with the inbox.
    writer.AddContact(ResolveItemFolder(data, storage), data.ReadString(rq::kContact), &attachments,
                      source ? &*source : nullptr);
    return rq::kOk;
}

QString TPSTServerData::DoAddAppointment(const ipc::TStreamStorage& data, ConnectionId connection,
                                         QStringList& warnings)
{
    std::lock_guard<std::mutex> lock(FWriterLock);
    engine::TPSTImport& writer = writerOf(connection);
    CheckRequestMemory(data);
    // Appointments have their own table of field names; the rest is read as for a mail, but
    // without text lines.
    const engine::TPSTFields fields = ReadFields(data, rq::kAppointmentFields);
    const engine::TPSTRecipients recipients = ReadAllRecipients(Borrowed(data), &warnings);
    TPSTServerAttaches attachments(Borrowed(data), 0, &warnings);
    const std::optional<rdo::SourceItem> source = ReadSource(data, &warnings);
    rdo::Folder storage;
    writer.AddAppointment(ResolveItemFolder(data, storage), fields, recipients, &attachments,
                          source ? &*source : nullptr);
    return rq::kOk;
}

}  // namespace halvex
