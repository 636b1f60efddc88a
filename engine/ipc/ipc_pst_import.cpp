#include "engine/ipc/ipc_pst_import.h"

#include "engine/ipc/request_names.h"
#include "engine/ipc/request_writer.h"
#include "foundation/files/special_folders.h"
#include "foundation/process/process_helpers.h"
#include "platform/ipc/wire_form.h"
#include "platform/system/tick_count.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>

namespace engine {

namespace {

const QString kConnectError = QStringLiteral("Can not connect to pst import engine");
// The wait for the rest of a reply once it has begun.
constexpr int kWithinReplyMs = 30000;

QString engineError(int code)
{
    return QStringLiteral("PST engine error %1").arg(code);
}

}  // namespace

TipcPSTImport::TipcPSTImport(const QString& destination, TipcOptions options) : FOptions(std::move(options))
{
    FFolderIds.push_back(QString());
    connect();
    auto request = NewRequest(request::kOpenFile);
    // The server resolves the path in its own folder: send it whole.
    FDestination = QFileInfo(destination).absoluteFilePath();
    FNewStore = !QFileInfo::exists(FDestination);
    request->Data.WriteString(request::kPst, FDestination);
    try {
        sendChecked(*request);
    } catch (const EIPCError&) {
        // A server that stopped for idleness just as we connected: start
        // another one, once.
        FBrokenCode = 0;
        connect();
        sendChecked(*request);
    }
    FAliveTask = std::thread([this] { keepAlive(); });
}

TipcPSTImport::~TipcPSTImport()
{
    {
        std::lock_guard<std::mutex> lock(FAliveMutex);
        FAliveTerminate = true;
    }
    FAliveWake.notify_all();
    if (FAliveTask.joinable())
        FAliveTask.join();
    std::lock_guard<std::mutex> lock(FLock);
    if (FIPCClient) {
        try {
            ipc::writeEndMarker(*FIPCClient, 1000);
        } catch (const ipc::EChannelError&) {
            // The server is gone already; closing is all that is left.
        }
        FIPCClient.reset();
    }
}

void TipcPSTImport::connect()
{
    try {
        FIPCClient = ipc::connectToServer(FOptions.serverName);
        if (FIPCClient)
            return;
    } catch (const ipc::EChannelError&) {
        throw EIPCError(kConnectError.toStdString());
    }
    const QString program =
        FOptions.serverProgram.isEmpty() ? foundation::GetAppPath() + QStringLiteral("halvex") : FOptions.serverProgram;
    foundation::RunProcess(program, {}, QString(), foundation::ShowCommand::Hidden, false);
    const std::uint64_t started = sys::tickCount64();
    while (!FIPCClient && sys::tickCount64() - started < std::uint64_t(FOptions.startTimeoutMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        try {
            FIPCClient = ipc::connectToServer(FOptions.serverName);
        } catch (const ipc::EChannelError&) {
            break;
        }
    }
    if (!FIPCClient)
        throw EIPCError(kConnectError.toStdString());
}

void TipcPSTImport::keepAlive()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(FAliveMutex);
            if (FAliveWake.wait_for(lock, std::chrono::milliseconds(FOptions.keepAliveMs),
                                    [this] { return FAliveTerminate; }))
                return;
        }
        try {
            SendRequest(*NewRequest(request::kAlive));
        } catch (const std::exception&) {
            // The walk's next request meets the same failure and reports it.
            return;
        }
    }
}

std::unique_ptr<ipc::TMessageData> TipcPSTImport::NewRequest(const QString& command)
{
    auto message = std::make_unique<ipc::TMessageData>();
    {
        std::lock_guard<std::mutex> lock(FLock);
        // The tick count read as a signed number; two requests within one
        // tick still get ids of their own.
        std::int64_t id = std::int32_t(sys::tickCount());
        if (id == FLastId)
            id = FLastId + 1;
        FLastId = id;
        message->ID = QString::number(id);
    }
    message->Data.WriteUTF8String(request::kCommand, command.toUtf8());
    return message;
}

TipcPSTImport::Reply TipcPSTImport::SendRequest(const ipc::TMessageData& request)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FBrokenCode != 0 || !FIPCClient)
        throw EIPCError(engineError(FBrokenCode ? FBrokenCode : EPIPE).toStdString());
    try {
        ipc::writeMessage(*FIPCClient, request, kWithinReplyMs);
        ipc::TReadResult reply = ipc::readMessage(*FIPCClient, ipc::TWireLimits{}, FOptions.replyTimeoutMs,
                                                  kWithinReplyMs);
        if (reply.status != ipc::TReadStatus::Message || reply.message->ID != request.ID)
            throw ipc::EChannelError(EPROTO, "the server's reply does not answer the request");
        return {reply.message->Data.ReadString(request::kResult), reply.message->Data.ReadString(request::kError)};
    } catch (const ipc::EChannelError& e) {
        // Whatever the server sends later can no longer be matched to a
        // request: the connection is closed, and the server frees the PST.
        FBrokenCode = e.code();
        FIPCClient.reset();
        throw EIPCError(engineError(FBrokenCode).toStdString());
    }
}

QString TipcPSTImport::sendChecked(const ipc::TMessageData& request)
{
    const Reply reply = SendRequest(request);
    if (!reply.error.isEmpty())
        throw std::runtime_error(reply.error.toStdString());
    if (reply.result.isEmpty())
        throw std::runtime_error("the import server gave no result");
    return reply.result;
}

QString TipcPSTImport::idOf(const rdo::Folder& folder) const
{
    const std::uint32_t handle = folder.nid;
    if (handle >= FFolderIds.size())
        throw std::logic_error("a folder the import server did not make");
    return FFolderIds[handle];
}

void TipcPSTImport::writeFolder(ipc::TStreamStorage& data, const rdo::Folder* folder) const
{
    if (!folder)
        data.WriteBoolean(request::kDefaultFolder, true);
    else
        data.WriteUTF8String(request::kFolder, idOf(*folder).toUtf8());
}

rdo::Folder TipcPSTImport::GetRoot()
{
    return rdo::Folder{0};
}

rdo::Folder TipcPSTImport::addFolder(const rdo::Folder& parent, const QString& name, const QString& type, bool level)
{
    auto request = NewRequest(request::kAddFolder);
    request->Data.WriteUTF8String(request::kRootId, idOf(parent).toUtf8());
    request->Data.WriteString(request::kName, name);
    request->Data.WriteUTF8String(request::kType, type.toUtf8());
    if (level)
        request->Data.WriteBoolean(request::kLevel, true);
    const QString id = sendChecked(*request);
    for (std::size_t i = 0; i < FFolderIds.size(); ++i) {
        if (FFolderIds[i] == id)
            return rdo::Folder{std::uint32_t(i)};
    }
    FFolderIds.push_back(id);
    return rdo::Folder{std::uint32_t(FFolderIds.size() - 1)};
}

rdo::Folder TipcPSTImport::AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    return addFolder(Parent, Name, FolderType, false);
}

rdo::Folder TipcPSTImport::AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    return addFolder(Parent, Name, FolderType, true);
}

void TipcPSTImport::AddMail(const rdo::Folder& Folder, const QStringList& Lines, const TPSTRecipients& Recipients,
                            const TPSTFields& Fields, IPSTAttaches* Attaches, const rdo::SourceItem* Source)
{
    auto request = NewRequest(request::kAddMail);
    writeFolder(request->Data, &Folder);
    request::WriteMail(request->Data, QString(), Lines, Recipients, Fields, Attaches);
    request::WriteSource(request->Data, Source);
    sendChecked(*request);
}

void TipcPSTImport::AddContact(const rdo::Folder* Folder, const QString& Contact, IPSTAttaches* Attaches,
                               const rdo::SourceItem* Source)
{
    auto request = NewRequest(request::kAddContact);
    writeFolder(request->Data, Folder);
    request->Data.WriteString(request::kContact, Contact);
    request::WriteAttachments(request->Data, QString(), Attaches);
    request::WriteSource(request->Data, Source);
    sendChecked(*request);
}

void TipcPSTImport::AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields,
                                   const TPSTRecipients& Recipients, IPSTAttaches* Attaches,
                                   const rdo::SourceItem* Source)
{
    auto request = NewRequest(request::kAddAppointment);
    writeFolder(request->Data, Folder);
    request::WriteFields(request->Data, QString(), Fields, request::kAppointmentFields);
    request::WriteAllRecipients(request->Data, QString(), Recipients);
    request::WriteAttachments(request->Data, QString(), Attaches);
    request::WriteSource(request->Data, Source);
    sendChecked(*request);
}

void TipcPSTImport::Close()
{
    sendChecked(*NewRequest(request::kClose));
}

bool TipcPSTImport::Discard()
{
    Close();
    if (!FNewStore)
        return false;
    if (!QFile::remove(FDestination))
        throw std::runtime_error(QStringLiteral("The new PST \"%1\" holds nothing converted and cannot be removed")
                                     .arg(FDestination)
                                     .toStdString());
    return true;
}

std::function<std::unique_ptr<IPSTWriter>(const QString& destination)> ImportServerWriterFactory()
{
    return [](const QString& destination) { return std::make_unique<TipcPSTImport>(destination); };
}

}  // namespace engine
