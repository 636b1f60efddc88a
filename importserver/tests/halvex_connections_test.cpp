// The import server against peers that hold, flood or starve it: its
// connections are bounded and given back, a slow peer is dropped, and the
// server stops when it should whatever a connection is doing.
#include "importserver/tests/halvex_process.h"
#include "platform/ipc/wire_form.h"
#include "testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace halvex_test;
namespace fs = std::filesystem;

// The head of a message whose data is far longer than a trickle brings.
QByteArray endlessHead()
{
    QByteArray head;
    const auto put64 = [&](std::int64_t v) {
        for (int i = 0; i < 8; ++i)
            head.append(char((v >> (8 * i)) & 0xFF));
    };
    put64(2);
    head.append("7\0", 2);
    put64(1 << 20);
    return head;
}

// A client that is served once it gets through: a server that has just
// started, or just seen a connection end, may still count that one.
std::unique_ptr<RawClient> servedClient()
{
    for (int i = 0; i < 100; ++i) {
        auto client = std::make_unique<RawClient>();
        if (client->request("alive").result == "ok")
            return client;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no client was served";
    return nullptr;
}

// Hundreds of connections one after another: each one's thread is given
// back, so the server's address space does not grow by a thread stack per
// connection that ever came.
TEST(HalvexConnections, FinishedConnectionsGiveBackTheirThreads)
{
    RuntimeFolder runtime;
    HalvexProcess server;
    {
        RawClient first;
        ASSERT_EQ(first.request("alive").result, "ok");
    }
    const long before = addressSpaceKiB(server.pid());
    for (int i = 0; i < 300; ++i) {
        RawClient client;
        ASSERT_EQ(client.request("alive").result, "ok") << "connection " << i;
    }
    const long grown = addressSpaceKiB(server.pid()) - before;
    // A stack kept per connection would be 300 times 8 MiB.
    EXPECT_LT(grown, 256 * 1024) << "KiB";
    EXPECT_TRUE(server.running());
}

// Beyond the bound of clients a further one that brings a request waits for
// a slot: it is served when a client ends within the wait, and is otherwise
// told so in a reply and closed.
TEST(HalvexConnections, AClientBeyondTheBoundIsRefusedWithAReply)
{
    RuntimeFolder runtime;
    HalvexProcess server(60000, {{"TARVEL_HALVEX_MAX_CONNECTIONS", "2"}, {"TARVEL_HALVEX_SLOT_WAIT_MS", "1000"}});
    std::unique_ptr<RawClient> one = servedClient();
    std::unique_ptr<RawClient> two = servedClient();
    ASSERT_TRUE(one && two);
    RawClient third;
    const auto since = ipc::Clock::now();
    const Reply refusal = third.request("alive");
    EXPECT_TRUE(refusal.error.contains("too many connections")) << refusal.error.toStdString();
    EXPECT_GE(ipc::Clock::now() - since, std::chrono::milliseconds(900)) << "refused without waiting for a slot";
    RawClient fourth;
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        one.reset();
    });
    const Reply served = fourth.request("alive");
    ending.join();
    EXPECT_EQ(served.result, "ok") << served.error.toStdString();
    EXPECT_TRUE(server.running());
}

// Peers that connect and say nothing, as many as the bound of clients and
// one opened anew as each is dropped: each is closed after the silence
// allowed, a client that brings a request is served meanwhile, and the
// server still stops once no request came for its idle time.
TEST(HalvexConnections, SilentPeersNeitherKeepClientsOutNorKeepTheServerUp)
{
    RuntimeFolder runtime;
    HalvexProcess server(4000, {{"TARVEL_HALVEX_SILENT_MS", "700"}});
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 64; ++i)
        silent.push_back(std::make_unique<RawClient>());
    {
        RawClient client;
        EXPECT_EQ(client.request("alive").result, "ok") << "while 64 silent peers wait";
    }
    // The server closes a silent peer: its read ends instead of waiting.
    const auto since = ipc::Clock::now();
    try {
        ipc::readMessage(silent.front()->channel(), ipc::TWireLimits{}, 5000, 5000);
        ADD_FAILURE() << "a message came to a silent peer";
    } catch (const ipc::EChannelError& e) {
        EXPECT_EQ(e.code(), EPIPE) << e.what();
    }
    EXPECT_LT(ipc::Clock::now() - since, std::chrono::milliseconds(2000));
    std::atomic<bool> stop{false};
    std::thread reopening([&] {
        for (std::size_t i = 0; !stop; i = (i + 1) % silent.size()) {
            try {
                silent[i] = std::make_unique<RawClient>();
            } catch (const std::exception&) {
                // The server is gone.
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const int status = server.waitForExit(8000);
    stop = true;
    reopening.join();
    EXPECT_EQ(status, 0) << "new connections kept the server up";
}

// Peers that each bring one request and then say nothing more, as many as
// the bound of clients: each loses its slot once it has been silent for the
// pause allowed between requests, and a client that brings a request
// meanwhile waits for a slot and is served, not refused. Served peers that
// keep their slots do not keep the server from its idle stop either.
TEST(HalvexConnections, ServedPeersThatFallSilentGiveTheirSlotsBack)
{
    {
        RuntimeFolder runtime;
        HalvexProcess server(60000, {{"TARVEL_HALVEX_PAUSE_MS", "700"}});
        std::vector<std::unique_ptr<RawClient>> silent;
        for (int i = 0; i < 64; ++i) {
            silent.push_back(std::make_unique<RawClient>());
            ASSERT_EQ(silent.back()->request("alive").result, "ok") << "peer " << i;
        }
        const auto since = ipc::Clock::now();
        RawClient client;
        const Reply reply = client.request("alive");
        EXPECT_EQ(reply.result, "ok") << reply.error.toStdString();
        EXPECT_LT(ipc::Clock::now() - since, std::chrono::milliseconds(3000));
        // The server closed the silent peer: its read ends instead of waiting.
        try {
            ipc::readMessage(silent.front()->channel(), ipc::TWireLimits{}, 5000, 5000);
            ADD_FAILURE() << "a message came to a silent peer";
        } catch (const ipc::EChannelError& e) {
            EXPECT_EQ(e.code(), EPIPE) << e.what();
        }
        EXPECT_TRUE(server.running());
    }
    {
        RuntimeFolder runtime;
        HalvexProcess server(1500);
        std::vector<std::unique_ptr<RawClient>> silent;
        for (int i = 0; i < 64; ++i) {
            silent.push_back(std::make_unique<RawClient>());
            ASSERT_EQ(silent.back()->request("alive").result, "ok") << "peer " << i;
        }
        EXPECT_EQ(server.waitForExit(5000), 0) << "silent clients kept the server up";
    }
}

// A peer that trickles its request a byte at a time: it is dropped once its
// message overruns the bound, others are answered meanwhile, and with a
// bound too long to drop it the idle stop still ends the server.
TEST(HalvexConnections, ATricklingPeerNeitherHoldsTheServerNorBlocksOthers)
{
    const struct {
        const char* what;
        const char* messageMs;
        bool dropped;
    } cases[] = {{"a bound of half a second", "500", true}, {"a bound of a minute", "60000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeFolder runtime;
        HalvexProcess server(1500, {{"TARVEL_HALVEX_MESSAGE_MS", c.messageMs}});
        const QByteArray head = endlessHead();
        std::atomic<bool> stop{false};
        std::atomic<bool> cutOff{false};
        RawClient trickler;
        std::thread slow([&] {
            // Never a whole message: the head, then one byte of its data at a time.
            for (int i = 0; !stop && i < 400; ++i) {
                try {
                    trickler.channel().write(i < head.size() ? head.constData() + i : "x", 1, 1000);
                } catch (const ipc::EChannelError&) {
                    cutOff = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        {
            RawClient other;
            EXPECT_EQ(other.request("alive").result, "ok");
        }
        const int status = server.waitForExit(10000);
        stop = true;
        slow.join();
        EXPECT_EQ(status, 0) << "the server did not stop";
        if (c.dropped) {
            EXPECT_TRUE(cutOff);
        }
    }
}

// Only the connection that holds the PST may end the server with "close";
// a client without it ends it only when nobody else is connected.
TEST(HalvexConnections, ACloseFromAConnectionWithoutThePSTLeavesTheServerToOthers)
{
    RuntimeFolder runtime;
    HalvexProcess server;
    RawClient owner;
    auto stray = std::make_unique<RawClient>();
    ASSERT_EQ(owner.request("alive").result, "ok");
    EXPECT_EQ(stray->request("close").result, "ok");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(server.running());
    const fs::path pst = runtime.dir / "owner.pst";
    EXPECT_EQ(
        owner.request("openfile", [&](auto& d) { d.WriteString("pst", QString::fromStdString(pst.string())); }).result,
        "ok");
    EXPECT_TRUE(stray->request("close").error.contains("another program"));
    stray.reset();
    EXPECT_EQ(owner.request("close").result, "ok");
    // "close" commits, then the server ends at once.
    EXPECT_EQ(server.waitForExit(1000), 0);
    EXPECT_EQ(readerFailures(pst), "");
}

// A value the server must keep in a temporary file that cannot take it: the
// request is answered with the system's error and the next one on the same
// connection is read from its first byte.
TEST(HalvexConnections, AValueThatCannotBeKeptGetsAnErrorAndTheConnectionStaysInStep)
{
    RuntimeFolder runtime;
    std::optional<testing_support::FileSizeLimit> full(std::in_place, 1 << 20);
    HalvexProcess server;
    full.reset();
    RawClient client;
    const Reply reply = client.request("alive",
                                       [](auto& d) { d.WriteStream("attachments:0:data", QByteArray(6 << 20, 'x')); });
    ASSERT_FALSE(reply.closed);
    EXPECT_TRUE(reply.error.contains(QString::fromUtf8(std::strerror(EFBIG)))) << reply.error.toStdString();
    EXPECT_FALSE(reply.error.startsWith("Malformed")) << reply.error.toStdString();
    EXPECT_EQ(client.request("alive").result, "ok");
}

}  // namespace
