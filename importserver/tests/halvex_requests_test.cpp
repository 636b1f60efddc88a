// The import server as a separate process, spoken to over its real socket.
#include "engine/ipc/list_records.h"
#include "engine/ipc/request_writer.h"
#include "importserver/tests/halvex_process.h"
#include "platform/ipc/wire_form.h"
#include "testing/child_process.h"
#include "testing/file_helpers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QtEndian>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace halvex_test;
namespace fs = std::filesystem;
using Fill = std::function<void(ipc::TStreamStorage&)>;

using testing_support::qpath;

const QString kEml = QStringLiteral("From: a@example.com\r\nTo: b@example.com\r\nSubject: Hello\r\n\r\nBody\r\n");

// Writes a list of exactly one record. The fields carry no names, so their order is the format:
// name, address, address type, source.
void writeRecipient(ipc::TStreamStorage& d, const QString& list, const QString& name, const QString& address)
{
    engine::request::RecordWriter out(d, list);
    out.text(name);
    out.text(address);
    out.text("SMTP");
    out.source({});
    out.finish();
}

// A mail attached to a mail attached to ... `depth` deep.
void attachNested(ipc::TStreamStorage& d, int depth)
{
    if (depth == 0)
        return;
    // The inner mail is completed first, recursion included, because the outer record states its
    // size before its bytes. With depth 2, the innermost mail has no attachments, the next one
    // holds it, and d receives that one as its attachment.
    ipc::TStreamStorage inner;
    inner.WriteString("eml", "Subject: inner\r\n\r\n");
    attachNested(inner, depth - 1);
    engine::request::RecordWriter out(d, "attachments");
    out.u8(std::uint8_t(engine::request::AttachmentKind::Mail));
    out.u32(0);
    out.text("");
    out.text("");
    out.source({});
    out.text("inner");
    // The size must come from the same storage that entries() writes next, after the last change
    // to it.
    out.i64(ipc::entriesSize(inner));
    out.entries(inner);
    out.finish();
}

// One conversation in order: each step's reply, matched as a pattern
// against the result or the error.
TEST(HalvexRequests, AConversationFromOpenToClose)
{
    // Declared before the server, so it is destroyed after it: the process is gone before its
    // socket folder is removed and the environment restored.
    RuntimeFolder runtime;
    HalvexProcess server;
    const fs::path pst = runtime.dir / "out.pst";
    // Nothing is made through it.
    const fs::path link = runtime.dir / "link.pst";
    // The target is relative, so it resolves beside the link, to runtime.dir / "gone.pst"; the
    // last check of the test looks there.
    fs::create_symlink("gone.pst", link);
    RawClient client;
    QString folderId;
    // The steps share one connection and build on each other, so their order matters. The fills
    // run only when their step is sent; those that need the folder's id capture folderId by
    // reference and see the value that the AddFolder step stored.
    const struct Step {
        const char* what;
        QString command;
        Fill fill;
        const char* result;  // pattern; empty: an error is expected
        const char* error;
    } steps[] = {
        {"an unknown command", "x", {}, "", "^Unknown request: x$"},
        {"alive", "alive", {}, "^ok$", ""},
        {"a folder before any file", "addfolder", [](auto& d) { d.WriteString("name", "Inbox"); }, "",
         "^No PST is open"},
        {"a relative path", "openfile", [](auto& d) { d.WriteString("pst", "out.pst"); }, "", "must be absolute"},
        {"a link that leads nowhere", "openfile", [&](auto& d) { d.WriteString("pst", qpath(link)); }, "",
         R"(^Cannot create file ".*/link\.pst": it is a symbolic link whose target "gone\.pst" does not exist$)"},
        {"openfile", "openfile", [&](auto& d) { d.WriteString("pst", qpath(pst)); }, "^ok$", ""},
        {"a folder in other letter case", "AddFolder",
         [](auto& d) {
             d.WriteUTF8String("root_id", "");
             d.WriteString("name", "Inbox");
             d.WriteUTF8String("type", "IPF.Note");
         },
         "^[0-9A-F]{16}$", ""},
        {"an id this server never gave", "addmail",
         [](auto& d) {
             // Has the 16 hex digits of a real id, so the request is refused for being unknown and
             // not for its form.
             d.WriteUTF8String("folder", "0000000000000122");
             d.WriteString("eml", kEml);
         },
         "", "^No folder of the open PST has the id 0000000000000122$"},
        {"a mail", "addmail",
         [&](auto& d) {
             d.WriteUTF8String("folder", folderId.toUtf8());
             d.WriteString("eml", kEml);
             writeRecipient(d, "to", "B", "b@example.com");
             engine::request::RecordWriter a(d, "attachments");
             a.u8(1);
             a.u32(0);
             a.text("a.txt");
             a.text("");
             a.source({});
             QBuffer data;
             data.setData("data");
             // The buffer has to be open for reading before pieces() draws the attachment's data
             // from it.
             data.open(QIODevice::ReadOnly);
             a.pieces(data);
             a.finish();
         },
         "^ok$", ""},
        {"a list whose last record is cut short", "addmail",
         [&](auto& d) {
             d.WriteUTF8String("folder", folderId.toUtf8());
             writeRecipient(d, "cc", "C", "c@example.com");
             engine::request::RecordWriter cut(d, "bcc");
             // A text length of 4,294,967,280 with no bytes after it. The complete "cc" record
             // before it shows that one good list does not save the request.
             cut.u32(0xFFFFFFF0u);
             cut.finish();
         },
         "", "cut short|bad length"},
        {"attached mails nested too deeply", "addmail",
         [&](auto& d) {
             d.WriteUTF8String("folder", folderId.toUtf8());
             // Eighteen attached mails, one inside the other, below the mail of the request
             // itself.
             attachNested(d, 18);
         },
         "", "nested too deeply"},
        {"a contact in the default folder", "addcontact",
         [](auto& d) {
             d.WriteBoolean("folder:default", true);
             d.WriteString("contact", "DisplayName=Ann\r\n");
         },
         "^ok$", ""},
        {"an appointment with a long location", "addappointment",
         [&](auto& d) {
             d.WriteUTF8String("folder", folderId.toUtf8());
             d.WriteString("fields:subject", "Meeting");
             d.WriteString("fields:location", QString(5000, QLatin1Char('L')));
         },
         "^ok$", ""},
        {"an appointment whose source gives its submit time as text", "addappointment",
         [&](auto& d) {
             d.WriteUTF8String("folder", folderId.toUtf8());
             d.WriteString("fields:subject", "Typed");
             // Left out: the contents table keeps a time there, and a text
             // would leave the row without it.
             rdo::SourceItem source;
             const QString text = QStringLiteral("yesterday");
             source.properties.push_back({0x0039, 0x001F, std::nullopt,
                                          QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)});
             engine::request::WriteSource(d, &source);
         },
         "^ok$", ""},
        {"close", "close", {}, "^ok$", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Reply reply = client.request(step.command, step.fill);
        // Fatal, unlike the checks below: the remaining steps need this connection and the state
        // built through it. An error reply must therefore leave the connection open.
        ASSERT_FALSE(reply.closed);
        // A non-empty result pattern means success, and the error must then be empty; otherwise
        // the result must be empty and the error has to match.
        if (*step.result) {
            EXPECT_TRUE(reply.error.isEmpty()) << reply.error.toStdString();
            EXPECT_TRUE(QRegularExpression(step.result).match(reply.result).hasMatch()) << reply.result.toStdString();
        } else {
            EXPECT_TRUE(reply.result.isEmpty());
            EXPECT_TRUE(QRegularExpression(step.error).match(reply.error).hasMatch()) << reply.error.toStdString();
        }
        // Compared in this exact spelling, so the earlier "addfolder" step, which is refused, does
        // not set the id.
        if (step.command == "AddFolder")
            folderId = reply.result;
    }
    // "close" committed the file and the server ends at once.
    EXPECT_EQ(server.waitForExit(3000), 0);
    // Read only after the server has exited, when nothing writes to the file any more.
    EXPECT_EQ(readerFailures(pst), "");
    EXPECT_FALSE(fs::exists(runtime.dir / "gone.pst"));
}

// Eight bytes, lowest first, whatever the host's byte order: 2 becomes 02 followed by seven zero
// bytes.
QByteArray i64(std::int64_t v)
{
    char b[8];
    qToLittleEndian(v, b);
    return QByteArray(b, 8);
}

// One entry as it goes over the wire: the name's length in bytes (4 bytes), the name in UTF-16,
// the value's size (8 bytes), the value. "command" has 7 letters, so its length field says 14 and
// the value's size starts at offset 4 + 14 = 18; that is where the left(18) below cuts to put in a
// false size.
QByteArray entryBytes(const QString& name, const QByteArray& value)
{
    char n[4];
    qToLittleEndian(std::int32_t(name.size() * 2), n);
    return QByteArray(n, 4) + QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2) +
           i64(value.size()) + value;
}

// A whole message: the id's length of 2 bytes, the id "9" in UTF-16, the size of the data, the
// data. The lengths written here are true, so a case built with it gets past the framing and fails
// on what the data holds, where the server can still reply. The cases that falsify the framing
// itself are expected to lose the connection.
QByteArray frameBytes(const QByteArray& data)
{
    return i64(2) + QByteArray("9\0", 2) + i64(data.size()) + data;
}

// Broken and oversized messages from a raw socket: the server answers with
// an error or drops that connection, keeps serving others, and its memory
// does not grow with what a message claims or carries.
TEST(HalvexRequests, MalformedMessagesLeaveTheServerUp)
{
    RuntimeFolder runtime;
    HalvexProcess server;
    const long before = peakMemoryKiB(server.pid());
    const struct {
        const char* what;
        QByteArray bytes;
        bool closes;  // else an error reply
    } cases[] = {
        {"an id length of 2^62", i64(std::int64_t(1) << 62), true},
        {"a negative id length", i64(-7), true},
        {"a data size of 2^60", i64(2) + QByteArray("9\0", 2) + i64(std::int64_t(1) << 60), true},
        {"a name length of 2^31-1", frameBytes(QByteArray("\xff\xff\xff\x7f", 4) + i64(0)), false},
        {"a value size beyond the data", frameBytes(entryBytes("command", "").left(18) + i64(1 << 30)), false},
        {"a name given twice", frameBytes(entryBytes("command", "alive") + entryBytes("command", "alive")), false},
        {"a data size of 512 MiB, then silence", i64(2) + QByteArray("9\0", 2) + i64(512 << 20) + "abc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, since several of them end with the server closing it.
        RawClient client;
        if (QByteArray(c.what).endsWith("silence")) {
            // The connection is dropped by this side: the server must not
            // wait for the rest nor keep what it claimed.
            client.channel().write(c.bytes.constData(), c.bytes.size(), 1000);
            // Leaves the iteration without reading a reply, which destroys the client and closes
            // its socket with nearly all of the claimed 512 MiB unsent.
            continue;
        }
        const Reply reply = client.sendBytes(c.bytes);
        EXPECT_EQ(reply.closed, c.closes);
        if (!c.closes) {
            EXPECT_TRUE(reply.error.startsWith("Malformed request: ")) << reply.error.toStdString();
        }
    }
    // 64 MiB of attachment data is kept in a temporary file, not in memory.
    {
        RawClient client;
        const Reply reply = client.request(
            "alive", [](auto& d) { d.WriteStream("attachments:0:data", QByteArray(64 << 20, 'x')); });
        EXPECT_EQ(reply.result, "ok");
    }
    RawClient after;
    EXPECT_EQ(after.request("alive").result, "ok");
    EXPECT_TRUE(server.running());
    // The peak never falls when memory is freed, so even a short-lived buffer would show. The
    // limit of 40 MiB lies below the 64 MiB just sent: holding that attachment in memory once
    // would exceed it.
    const long grown = peakMemoryKiB(server.pid()) - before;
    EXPECT_LT(grown, 40 * 1024) << "KiB";
}

TEST(HalvexLifetime, ASecondServerLeavesTheFirstAlone)
{
    RuntimeFolder runtime;
    HalvexProcess first;
    // Started directly and not as a HalvexProcess, whose wait would be satisfied by the first
    // server answering on the same socket.
    const pid_t second = startHalvex(60000);
    int status = -1;
    // Polls for up to 400 times 50 ms, about 20 seconds. The status stays -1 until waitpid has
    // reaped the process, which the next check uses to tell a timeout from an exit.
    for (int i = 0; i < 400 && ::waitpid(second, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::kill(second, 0) == 0 && status == -1) {
        ::kill(second, SIGKILL);
        ::waitpid(second, nullptr, 0);
        FAIL() << "the second server kept running";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Signal 0 only asks whether the pid exists, which also holds for a process that has ended but
    // was not reaped. The request below shows that the first server still serves.
    EXPECT_EQ(::kill(first.pid(), 0), 0);
    RawClient client;
    EXPECT_EQ(client.request("alive").result, "ok");
}

TEST(HalvexLifetime, StopsWhenIdle)
{
    RuntimeFolder runtime;
    // One second of idle time, against the ten seconds allowed for the exit below.
    HalvexProcess server(1000);
    {
        // Scoped so that the connection is closed before the wait begins.
        RawClient client;
        EXPECT_EQ(client.request("alive").result, "ok");
    }
    // Nothing comes after the last request.
    EXPECT_EQ(server.waitForExit(10000), 0);
    // The socket's entry in the runtime folder must go with the server.
    EXPECT_FALSE(fs::exists(runtime.dir / "Halvex.exe"));
}

// One conversion at a time: the PST belongs to the connection that opened
// it, and is committed and freed when that connection ends, however it ends.
TEST(HalvexLifetime, TheOpenPSTBelongsToOneConnectionUntilItEnds)
{
    RuntimeFolder runtime;
    HalvexProcess server;
    const fs::path pst = runtime.dir / "one.pst";
    const Fill open = [&](auto& d) { d.WriteString("pst", qpath(pst)); };

    // Carries one byte from the child to this process, telling that its PST is open and its mails
    // are added.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // A client that is killed in the middle of its run.
    testing_support::ChildProcess owner([&] {
        // Connected inside the child, so the child's end is what closes the connection.
        RawClient client;
        bool ok = client.request("openfile", open).result == "ok";
        const Reply folder = client.request("addfolder", [](auto& d) { d.WriteString("name", "Inbox"); });
        for (int i = 0; ok && i < 5; ++i)
            ok = client
                     .request("addmail",
                              [&](auto& d) {
                                  d.WriteUTF8String("folder", folder.result.toUtf8());
                                  d.WriteString("eml", kEml);
                              })
                     .result == "ok";
        // A failed step is reported as 'n' instead of asserted here, since a test failure recorded
        // in the child would not reach the parent.
        const char c = ok ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        // Keeps the connection and the PST open without sending "close", so that only the kill
        // below can end them.
        for (;;)
            ::pause();
        return 0;
    });
    char c = 0;
    // Blocks until the child has finished its requests, so the other client can't get in first and
    // become the owner.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(c, 'y');

    // A second connection while the first still holds the PST: opening, adding a folder and
    // closing are all refused, and this connection stays usable for the reopening later.
    RawClient other;
    EXPECT_TRUE(other.request("openfile", open).error.contains("another program"));
    EXPECT_TRUE(
        other.request("addfolder", [](auto& d) { d.WriteString("name", "X"); }).error.contains("another program"));
    // Nor does another program's "close" stop the server under the owner.
    EXPECT_TRUE(other.request("close").error.contains("another program"));
    // Gives a server that wrongly obeyed the "close" time to exit before it is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(server.running());
    owner.endGroup();
    // The server commits the PST as soon as it sees the connection end.
    Reply reopened;
    // The server notices the lost connection at some later moment, so opening is retried up to 100
    // times, 50 ms apart, about 5 seconds. The first "ok" ends the loop and makes this client the
    // owner, which is why its "close" is accepted below.
    for (int i = 0; i < 100 && reopened.result != "ok"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reopened = other.request("openfile", open);
    }
    EXPECT_EQ(reopened.result, "ok");
    EXPECT_EQ(other.request("close").result, "ok");
    EXPECT_EQ(server.waitForExit(3000), 0);
    EXPECT_EQ(readerFailures(pst), "");
}

}  // namespace
