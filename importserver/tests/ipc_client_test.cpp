// The converter's server-road writer against the real import server, and
// against stand-ins that misbehave.
#include "engine/ipc/ipc_pst_import.h"
#include "importserver/tests/halvex_process.h"
#include "platform/ipc/wire_form.h"

#include <gtest/gtest.h>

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

// The client starts the server itself (hidden) and keeps it up with "alive"
// over a pause longer than the server's idle time; without the keep-alive
// the server stops and the next request fails as a transport error.
TEST(IpcClient, KeepAliveHoldsTheServerOverAPause)
{
    RuntimeFolder runtime;
    testing_support::ScopedEnv idle("TARVEL_HALVEX_IDLE_MS", "1000");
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

}  // namespace
