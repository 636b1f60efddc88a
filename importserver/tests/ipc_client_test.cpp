// The converter's server-road writer against the real import server, and
// against stand-ins that misbehave.
#include "engine/ipc/ipc_pst_import.h"
#include "importserver/tests/halvex_process.h"
#include "platform/ipc/wire_form.h"
#include "platform/rdo/ole_error.h"
#include "testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include <sys/wait.h>

namespace {

using namespace halvex_test;
using engine::EIPCError;
using engine::TipcOptions;
using engine::TipcPSTImport;
namespace fs = std::filesystem;

TipcOptions options(int keepAliveMs = 10000)
{
    TipcOptions o;
    o.serverProgram = QString::fromStdString(testing_support::builtProgram("halvex").string());
    o.keepAliveMs = keepAliveMs;
    return o;
}

const QStringList kMail = {"From: a@example.com", "Subject: Hi", "", "Body"};

void addMail(TipcPSTImport& writer, const rdo::Folder& folder)
{
    writer.AddMail(folder, kMail, engine::TPSTRecipients{}, engine::TPSTFields{}, nullptr, nullptr);
}

// The client starts the server itself (hidden) and keeps it up, and its own
// connection too, with "alive" over a pause longer than the server's idle
// time and than the silence it allows a client between requests (a walk
// that reads a large attachment); without the keep-alive the server stops
// and the next request fails as a transport error.
TEST(IpcClient, KeepAliveHoldsTheServerOverAPause)
{
    RuntimeFolder runtime;
    testing_support::ScopedEnv idle("TARVEL_HALVEX_IDLE_MS", "1000");
    testing_support::ScopedEnv pause("TARVEL_HALVEX_PAUSE_MS", "1000");
    for (const bool keepAlive : {true, false}) {
        SCOPED_TRACE(keepAlive ? "with keep-alive" : "without");
        const fs::path pst = runtime.dir / (keepAlive ? "kept.pst" : "dropped.pst");
        TipcPSTImport writer(QString::fromStdString(pst.string()), options(keepAlive ? 150 : 60000));
        const rdo::Folder inbox = writer.AddFolderLevel(writer.GetRoot(), "Inbox", "IPF.Note");
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        if (keepAlive) {
            addMail(writer, inbox);
            writer.Close();
        } else {
            try {
                addMail(writer, inbox);
                ADD_FAILURE() << "the server should have stopped";
            } catch (const EIPCError& e) {
                EXPECT_TRUE(QString(e.what()).startsWith("PST engine error ")) << e.what();
            }
        }
        EXPECT_EQ(readerFailures(pst), "");
        // Let the server of this round end before the next starts its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(keepAlive ? 300 : 0));
    }
}

// The server killed in the middle: every later request raises the same
// engine error, the PST keeps what was committed, and the next client
// replaces the stale socket with a new server.
TEST(IpcClient, AServerKilledMidRunEndsTheRunAndTheNextStartsAnew)
{
    RuntimeFolder runtime;
    const fs::path pst = runtime.dir / "killed.pst";
    {
        TipcPSTImport writer(QString::fromStdString(pst.string()), options());
        const rdo::Folder inbox = writer.AddFolderLevel(writer.GetRoot(), "Inbox", "IPF.Note");
        addMail(writer, inbox);
        const pid_t server = ipc::connectToServer("Halvex.exe")->peerPid();
        ASSERT_EQ(::kill(server, SIGKILL), 0);
        std::string first;
        for (int i = 0; i < 2; ++i) {
            try {
                addMail(writer, inbox);
                ADD_FAILURE() << "no error";
            } catch (const EIPCError& e) {
                // The peer went away: EPIPE or ECONNRESET, then the same again.
                EXPECT_TRUE(std::string(e.what()) == "PST engine error 32" ||
                            std::string(e.what()) == "PST engine error 104")
                    << e.what();
                if (i == 0)
                    first = e.what();
                else
                    EXPECT_EQ(e.what(), first);
            }
        }
    }
    ASSERT_TRUE(fs::exists(runtime.dir / "Halvex.exe"));  // left by the killed server
    EXPECT_EQ(readerFailures(pst), "");
    TipcPSTImport next(QString::fromStdString((runtime.dir / "next.pst").string()), options());
    next.Close();
}

// Refusals by the server raise its text, which the converter ends the run
// with (the file) or logs for the item.
TEST(IpcClient, TheServersRefusalRaisesItsText)
{
    RuntimeFolder runtime;
    HalvexProcess server;
    try {
        TipcPSTImport writer(QString::fromStdString((runtime.dir / "no/such/folder/x.pst").string()), options());
        ADD_FAILURE() << "opened";
    } catch (const EIPCError& e) {
        ADD_FAILURE() << "a transport error: " << e.what();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

// A stand-in server on the socket that answers as told.
class FakeServer {
public:
    enum class Answer { Never, WrongId };
    explicit FakeServer(Answer answer) : m_listener(ipc::TListener::listen("Halvex.exe"))
    {
        m_thread = std::thread([this, answer] {
            std::vector<std::unique_ptr<ipc::TSocketChannel>> kept;
            while (!m_stop) {
                auto accepted = m_listener->accept(50);
                if (!accepted.channel)
                    continue;
                try {
                    auto in = ipc::readMessage(*accepted.channel, ipc::TWireLimits{}, 2000, 2000);
                    if (answer == Answer::WrongId) {
                        ipc::TMessageData reply;
                        reply.ID = in.message->ID + "0";
                        reply.Data.WriteString("result", "ok");
                        ipc::writeMessage(*accepted.channel, reply, 2000);
                    }
                } catch (const ipc::EChannelError&) {
                }
                kept.push_back(std::move(accepted.channel));
            }
        });
    }
    ~FakeServer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::unique_ptr<ipc::TListener> m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(IpcClient, SilentOrConfusedServersAndNoServerAtAll)
{
    RuntimeFolder runtime;
    const QString pst = QString::fromStdString((runtime.dir / "x.pst").string());
    const struct {
        const char* what;
        FakeServer::Answer answer;
        const char* error;
    } cases[] = {{"no reply", FakeServer::Answer::Never, "PST engine error 110"},
                 {"a reply to another request", FakeServer::Answer::WrongId, "PST engine error 71"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer fake(c.answer);
        TipcOptions o = options();
        o.replyTimeoutMs = 300;
        try {
            TipcPSTImport writer(pst, o);
            ADD_FAILURE() << "connected";
        } catch (const EIPCError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // A program that never listens, and one that does not exist.
    TipcOptions never = options();
    never.serverProgram = "/bin/true";
    never.startTimeoutMs = 300;
    try {
        TipcPSTImport writer(pst, never);
        ADD_FAILURE() << "connected";
    } catch (const EIPCError& e) {
        EXPECT_STREQ(e.what(), "Can not connect to pst import engine");
    }
    TipcOptions missing = options();
    missing.serverProgram = QString::fromStdString((runtime.dir / "halvex").string());
    EXPECT_THROW(TipcPSTImport(pst, missing), std::system_error);
}

// Whether no import server listens any more within withinMs.
bool serverGoneWithin(int withinMs)
{
    for (int waited = 0; waited <= withinMs; waited += 20) {
        try {
            if (!ipc::connectToServer("Halvex.exe"))
                return true;
        } catch (const ipc::EChannelError&) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// However the run ends, the client says "close", and the server it started
// goes at once instead of waiting out its idle time: after a refused file,
// after a walk that an exception ended (the writer freed without Close),
// and after a whole run.
TEST(IpcClient, ARunThatEndsHoweverLeavesNoServerBehind)
{
    RuntimeFolder runtime;
    const struct {
        const char* what;
        const char* destination;
        bool walkFails;
    } cases[] = {{"a file the server refuses", "no/such/folder/x.pst", false},
                 {"a walk an exception ended", "failed.pst", true},
                 {"a whole run", "whole.pst", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pst = runtime.dir / c.destination;
        try {
            TipcPSTImport writer(QString::fromStdString(pst.string()), options());
            const rdo::Folder inbox = writer.AddFolderLevel(writer.GetRoot(), "Inbox", "IPF.Note");
            addMail(writer, inbox);
            if (!c.walkFails)
                writer.Close();
        } catch (const EIPCError& e) {
            ADD_FAILURE() << "a transport error: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString(e.what()).contains("x.pst")) << e.what();
        }
        EXPECT_TRUE(serverGoneWithin(3000)) << "halvex is still running";
        if (fs::exists(pst)) {
            EXPECT_EQ(readerFailures(pst), "");
        }
    }
}

// A full disk on the server's side: what the server cannot make durable is
// raised as the store's write error, as the direct road raises it, by the
// commit the converter makes before it reports a folder converted at the
// latest; nothing is left counted that the file does not hold.
TEST(IpcClient, AStoreThatCannotBeWrittenOnTheServerRaisesTheWriteError)
{
    RuntimeFolder runtime;
    const fs::path pst = runtime.dir / "full.pst";
    std::optional<testing_support::FileSizeLimit> full(std::in_place, 600 * 1024);
    std::optional<TipcPSTImport> writer(std::in_place, QString::fromStdString(pst.string()), options());
    full.reset();
    const rdo::Folder inbox = writer->AddFolderLevel(writer->GetRoot(), "Deleted Items", "IPF.Note");
    std::optional<std::uint32_t> code;
    try {
        for (int i = 0; i < 8; ++i) {
            QStringList mail = kMail;
            mail << QString(qsizetype{100} * 1024, QChar(u'a' + i));
            writer->AddMail(inbox, mail, engine::TPSTRecipients{}, engine::TPSTFields{}, nullptr, nullptr);
        }
        writer->Commit();
    } catch (const EOleSysError& e) {
        code = e.ErrorCode();
    }
    ASSERT_TRUE(code.has_value()) << "nothing reported the write failure";
    EXPECT_EQ(*code, rdo::MAPI_E_DISK_ERROR);
    writer.reset();
    EXPECT_TRUE(serverGoneWithin(3000));
}

// The new store is named after the source store on this road too.
TEST(IpcClient, TheNewStoreTakesTheSourceStoresName)
{
    RuntimeFolder runtime;
    const fs::path pst = runtime.dir / "named.pst";
    {
        TipcPSTImport writer(QString::fromStdString(pst.string()), options());
        writer.NameNewStore("ann@example.com");
        addMail(writer, writer.AddFolderLevel(writer.GetRoot(), "Inbox", "IPF.Note"));
        writer.Close();
    }
    testing_support::TempDir out;
    std::string output;
    ASSERT_EQ(testing_support::runProgram({"readpst", "-q", "-r", "-o", out.path().string(), pst.string()}, &output), 0)
        << output;
    EXPECT_TRUE(fs::is_directory(out / "ann@example.com")) << output;
}

// A server with no room for another connection within the wait for a slot:
// the client raises its reply.
TEST(IpcClient, AServerWithoutRoomRaisesItsRefusal)
{
    RuntimeFolder runtime;
    HalvexProcess server(60000, {{"TARVEL_HALVEX_MAX_CONNECTIONS", "1"}, {"TARVEL_HALVEX_SLOT_WAIT_MS", "500"}});
    // The server may still count its start's probe for a moment.
    std::unique_ptr<RawClient> holder;
    for (int i = 0; i < 100 && !holder; ++i) {
        holder = std::make_unique<RawClient>();
        if (holder->request("alive").result != "ok") {
            holder.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(holder);
    try {
        TipcPSTImport writer(QString::fromStdString((runtime.dir / "x.pst").string()), options());
        ADD_FAILURE() << "connected";
    } catch (const EIPCError& e) {
        EXPECT_TRUE(QString(e.what()).contains("too many connections")) << e.what();
    }
}

// Without a runtime folder, another user may have taken the usual private
// temporary folder's name first: the client and the server it starts still
// meet in one folder of this user's, and nothing of the other's is used.
TEST(IpcClient, ATempFolderTakenByAnotherUserStillLeadsBothSidesToOneFolder)
{
    testing_support::TempDir tmp;
    testing_support::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    testing_support::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const fs::path taken = tmp / ("tarvel-" + std::to_string(::geteuid()));
    fs::create_directory(taken);
    // Taken by another user; where this one cannot give a folder away, a
    // folder open to everyone is refused the same way.
    if (::geteuid() != 0 || ::chown(taken.c_str(), 65534, 65534) != 0)
        fs::permissions(taken, fs::perms::all);
    {
        TipcPSTImport writer(QString::fromStdString((tmp / "out.pst").string()), options());
        addMail(writer, writer.AddFolderLevel(writer.GetRoot(), "Inbox", "IPF.Note"));
        writer.Close();
    }
    EXPECT_TRUE(serverGoneWithin(3000));
    // Ours only: Qt makes its own runtime folder there too.
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        if (entry.is_directory() && entry.path() != taken && entry.path().filename().string().rfind("tarvel-", 0) == 0)
            folders.push_back(entry.path().filename().string());
    EXPECT_EQ(folders.size(), 1u) << ::testing::PrintToString(folders);
    EXPECT_TRUE(fs::is_empty(taken));
}

}  // namespace
