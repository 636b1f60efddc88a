#include "engine/ipc/ipc_pst_import.h"

#include "engine/ipc/request_names.h"
#include "engine/ipc/request_writer.h"
#include "foundation/files/special_folders.h"
#include "foundation/process/process_helpers.h"
#include "platform/ipc/wire_form.h"
#include "platform/rdo/ole_error.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"
#include "platform/system/private_temp_folder.h"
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
// How long the "close" of a run that failed may take, commit included.
constexpr int kQuietCloseMs = 30000;
// How long a refusal the server sent may take to be read, once our request
// could not be written.
constexpr int kRefusalReadMs = 500;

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
    FDestination = sys::absoluteName(destination);
    FNewStore = !sys::nameExists(FDestination);
    request->Data.WriteString(request::kPst, FDestination);
    try {
        try {
            sendChecked(*request);
        } catch (const EIPCError&) {
            // A server that stopped for idleness just as we connected: start
            // another one, once.
            FBrokenCode = 0;
            connect();
            sendChecked(*request);
        }
    } catch (const std::exception&) {
        // The server need not wait out its idle time for a run that ends here.
        closeQuietly();
        throw;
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
    // A walk that an exception ended never reached Close.
    closeQuietly();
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
    const QString program = FOptions.serverProgram.isEmpty() ? foundation::GetAppPath() + QStringLiteral("halvex")
                                                             : FOptions.serverProgram;
    // Where our private folder is a fresh one of this process (another user
    // took the usual name), the server must use it too: our socket is there.
    QString folder;
    try {
        folder = sys::privateTempFolder();
    } catch (const std::system_error& e) {
        throw EIPCError(kConnectError.toStdString() + ": " + e.what());
    }
    foundation::RunProcess(program, {}, QString(), foundation::ShowCommand::Hidden, false,
                           {QString::fromLatin1(sys::kPrivateTempVariable) + QLatin1Char('=') + folder});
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

TipcPSTImport::Reply TipcPSTImport::SendRequest(const ipc::TMessageData& request, int replyTimeoutMs)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FBrokenCode != 0 || !FIPCClient)
        throw EIPCError(engineError(FBrokenCode ? FBrokenCode : EPIPE).toStdString());
    QString refusal;
    try {
        try {
            ipc::writeMessage(*FIPCClient, request, kWithinReplyMs);
        } catch (const ipc::EChannelError&) {
            // A server that refused the connection said why before it closed it.
            try {
                ipc::TReadResult early = ipc::readMessage(*FIPCClient, ipc::TWireLimits{}, kRefusalReadMs,
                                                          kWithinReplyMs);
                if (early.status == ipc::TReadStatus::Message && early.message->ID.isEmpty())
                    refusal = early.message->Data.ReadString(request::kError);
            } catch (const ipc::EChannelError&) {
                // Nothing was said: the write's own failure is the one to report.
            }
            throw;
        }
        ipc::TReadResult reply = ipc::readMessage(
            *FIPCClient, ipc::TWireLimits{},
            replyTimeoutMs == ipc::kNoTimeout ? FOptions.replyTimeoutMs : replyTimeoutMs, kWithinReplyMs);
        if (reply.status == ipc::TReadStatus::Message && reply.message->ID.isEmpty() && request.ID != reply.message->ID)
            refusal = reply.message->Data.ReadString(request::kError);
        if (!refusal.isEmpty())
            throw ipc::EChannelError(ECONNREFUSED, refusal.toStdString());
        if (reply.status != ipc::TReadStatus::Message || reply.message->ID != request.ID)
            throw ipc::EChannelError(EPROTO, "the server's reply does not answer the request");
        const ipc::TStreamStorage& data = reply.message->Data;
        return {data.ReadString(request::kResult), data.ReadString(request::kError),
                data.ReadCardinal(request::kErrorCode)};
    } catch (const ipc::EChannelError& e) {
        // Whatever the server sends later can no longer be matched to a
        // request: the connection is closed, and the server frees the PST.
        FBrokenCode = e.code();
        FIPCClient.reset();
        if (!refusal.isEmpty())
            throw EIPCError(refusal.toStdString());
        throw EIPCError(engineError(FBrokenCode).toStdString());
    }
}

QString TipcPSTImport::sendChecked(const ipc::TMessageData& request)
{
    const Reply reply = SendRequest(request);
    if (reply.errorCode != 0)
        throw EOleSysError(reply.error, reply.errorCode);
    if (!reply.error.isEmpty())
        throw std::runtime_error(reply.error.toStdString());
    if (reply.result.isEmpty())
        throw std::runtime_error("the import server gave no result");
    return reply.result;
}

void TipcPSTImport::closeQuietly()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FCloseSent || FBrokenCode != 0 || !FIPCClient)
            return;
        FCloseSent = true;
    }
    try {
        SendRequest(*NewRequest(request::kClose), kQuietCloseMs);
    } catch (const std::exception&) {
        // The run has failed already; its own error is the one to report.
    }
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

rdo::Folder TipcPSTImport::addFolder(const rdo::Folder& parent, const QString& name, const QString& type, bool level,
                                     rdo::FolderRole role)
{
    auto request = NewRequest(request::kAddFolder);
    request->Data.WriteUTF8String(request::kRootId, idOf(parent).toUtf8());
    request->Data.WriteString(request::kName, name);
    request->Data.WriteUTF8String(request::kType, type.toUtf8());
    if (level)
        request->Data.WriteBoolean(request::kLevel, true);
    if (role != rdo::FolderRole::Ordinary)
        request->Data.WriteUTF8String(request::kRole, request::roleName(role));
    const QString id = sendChecked(*request);
    // A folder found by name again is the one handed out before.
    const auto known = FFolderHandles.constFind(id);
    if (known != FFolderHandles.constEnd())
        return rdo::Folder{*known};
    const auto handle = std::uint32_t(FFolderIds.size());
    FFolderIds.push_back(id);
    FFolderHandles.insert(id, handle);
    return rdo::Folder{handle};
}

rdo::Folder TipcPSTImport::AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    return addFolder(Parent, Name, FolderType, false);
}

rdo::Folder TipcPSTImport::AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    return addFolder(Parent, Name, FolderType, true);
}

rdo::Folder TipcPSTImport::AddRoleFolder(rdo::FolderRole Role, const rdo::Folder& Parent, const QString& Name,
                                         const QString& FolderType)
{
    return addFolder(Parent, Name, FolderType, true, Role);
}

void TipcPSTImport::AddMail(const rdo::Folder& Folder, const QStringList& Lines, const TPSTRecipients& Recipients,
                            const TPSTFields& Fields, IPSTAttaches* Attaches, const rdo::SourceItem* Source)
{
    auto request = NewRequest(request::kAddMail);
    writeFolder(request->Data, &Folder);
    request::WriteMail(request->Data, Lines, Recipients, Fields, Attaches, Source);
    sendChecked(*request);
}

void TipcPSTImport::AddContact(const rdo::Folder* Folder, const QString& Contact, IPSTAttaches* Attaches,
                               const rdo::SourceItem* Source)
{
    auto request = NewRequest(request::kAddContact);
    writeFolder(request->Data, Folder);
    request->Data.WriteString(request::kContact, Contact);
    request::WriteAttachments(request->Data, Attaches, Source);
    request::WriteSource(request->Data, Source);
    sendChecked(*request);
}

void TipcPSTImport::AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields,
                                   const TPSTRecipients& Recipients, IPSTAttaches* Attaches,
                                   const rdo::SourceItem* Source)
{
    auto request = NewRequest(request::kAddAppointment);
    writeFolder(request->Data, Folder);
    request::WriteFields(request->Data, Fields, request::kAppointmentFields);
    request::WriteAllRecipients(request->Data, Recipients, Source);
    request::WriteAttachments(request->Data, Attaches, Source);
    request::WriteSource(request->Data, Source);
    sendChecked(*request);
}

void TipcPSTImport::Commit()
{
    sendChecked(*NewRequest(request::kCommit));
}

void TipcPSTImport::NameNewStore(const QString& Name)
{
    auto request = NewRequest(request::kStoreName);
    request->Data.WriteString(request::kName, Name);
    sendChecked(*request);
}

void TipcPSTImport::Close()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FCloseSent = true;
    }
    sendChecked(*NewRequest(request::kClose));
}

bool TipcPSTImport::Discard()
{
    Close();
    if (!FNewStore)
        return false;
    if (!sys::removeName(FDestination))
        throw std::runtime_error(
            sys::PrintableText(
                QStringLiteral("The new PST \"%1\" holds nothing converted and cannot be removed").arg(FDestination))
                .toStdString());
    return true;
}

std::function<std::unique_ptr<IPSTWriter>(const QString& destination)> ImportServerWriterFactory()
{
    return [](const QString& destination) { return std::make_unique<TipcPSTImport>(destination); };
}

}  // namespace engine
