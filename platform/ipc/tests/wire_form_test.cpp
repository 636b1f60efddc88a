/*
 * Sends messages through a connected socket pair and checks what readMessage makes of them. Good
 * messages mostly go through writeMessage; bad ones are put together by hand with i32, i64, u16,
 * entry and frame, so that a length can lie. The tests tell apart a message, an Invalid result
 * after which the next message can still be read, and an exception that ends the exchange. Where
 * much data is sent, a second thread writes, since the writer may have to wait until the reader
 * makes room.
 */
#include "platform/ipc/wire_form.h"
#include "testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <QtEndian>

#include <thread>

#include <sys/socket.h>

namespace {

using namespace ipc;

// Both ends of a connected socket pair.
struct Pair {
    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a = std::make_unique<TSocketChannel>(fds[0]);
        b = std::make_unique<TSocketChannel>(fds[1]);
    }
    std::unique_ptr<TSocketChannel> a, b;
};

// Eight bytes, lowest first; -1 becomes eight bytes of 0xFF, which is the end marker used below.
QByteArray i64(std::int64_t v)
{
    char b[8];
    qToLittleEndian(v, b);
    return QByteArray(b, 8);
}

QByteArray i32(std::int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray u16(const QString& s)
{
    // Two bytes for each UTF-16 unit and no ending zero: "command" gives 14 bytes.
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray entry(const QString& name, const QByteArray& value)
{
    // Name length in bytes, name, value length, value: "command" with "alive" takes 4 + 14 + 8 + 5
    // = 31 bytes.
    return i32(std::int32_t(name.size() * 2)) + u16(name) + i64(value.size()) + value;
}

QByteArray frame(const QString& id, const QByteArray& data)
{
    // Here both lengths take eight bytes. With the id "7" around those 31 bytes the frame is 8 + 2
    // + 8 + 31 = 49 bytes.
    return i64(id.size() * 2) + u16(id) + i64(data.size()) + data;
}

TEST(MessageData, EveryKindOfValueCrossesTheWire)
{
    TMessageData sent;
    sent.ID = QStringLiteral("-12345");
    const QDateTime when = QDateTime::fromString(QStringLiteral("2021-08-12T20:20:45.931Z"), Qt::ISODateWithMs);
    sent.Data.WriteString("text", QStringLiteral("Grüße \U0001F600"));
    sent.Data.WriteUTF8String("command", "addmail");
    sent.Data.WriteCardinal("count", 0xFFFFFFFEu);
    // False is written all the same, unlike the empty values below; Exists tells it from a missing
    // name.
    sent.Data.WriteBoolean("read", false);
    sent.Data.WriteDateTime("when", when);
    sent.Data.WriteDateTime("old",
                            QDateTime::fromString(QStringLiteral("1601-01-01T00:00:00.001Z"), Qt::ISODateWithMs));
    sent.Data.WriteStream("data", QByteArray("\0\1\2", 3));
    // Empty texts and streams and invalid times write nothing.
    sent.Data.WriteString("empty", QString());
    sent.Data.WriteStream("nothing", QByteArray());
    sent.Data.WriteDateTime("never", QDateTime());
    // A name can be written once; the refused second write leaves the count at the seven values
    // from text to data.
    EXPECT_THROW(sent.Data.WriteString("text", QStringLiteral("again")), EStorageError);
    EXPECT_EQ(sent.Data.Count(), 7u);

    Pair pair;
    writeMessage(*pair.a, sent, 1000);
    TReadResult got = readMessage(*pair.b, TWireLimits{}, 1000, 1000);
    ASSERT_EQ(got.status, TReadStatus::Message);
    const TStreamStorage& d = got.message->Data;
    EXPECT_EQ(got.message->ID, "-12345");
    EXPECT_EQ(d.ReadString("text"), QStringLiteral("Grüße \U0001F600"));
    EXPECT_EQ(d.ReadUTF8String("command"), "addmail");
    EXPECT_EQ(d.ReadCardinal("count"), 0xFFFFFFFEu);
    EXPECT_TRUE(d.Exists("read"));
    EXPECT_FALSE(d.ReadBoolean("read"));
    EXPECT_EQ(d.ReadDateTime("when"), when);
    // 1601 began 11644473600000 ms before 1970; one millisecond later gives this number.
    EXPECT_EQ(d.ReadDateTime("old").toMSecsSinceEpoch(), -11644473599999);
    EXPECT_EQ(d.ReadStream("data")->readAll(), QByteArray("\0\1\2", 3));
    // Missing names, and a name of another letter case, read as empty.
    EXPECT_FALSE(d.Exists("empty"));
    EXPECT_EQ(d.ReadString("TEXT"), QString());
    EXPECT_EQ(d.ReadCardinal("none"), 0u);
    EXPECT_FALSE(d.ReadDateTime("never").isValid());
    EXPECT_EQ(d.ReadStream("none")->readAll(), QByteArray());
}

// A value beyond the memory budget is kept in an unnamed temporary file on
// both sides and comes back whole.
TEST(MessageData, LargeValuesGoToATemporaryFile)
{
    // 196625 bytes: three blocks of 64 KiB and 17 more, so the size is no whole number of blocks.
    QByteArray big(3 * 64 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    TMessageData sent{QStringLiteral("1"), TStreamStorage(1024)};
    sent.Data.WriteString("small", QStringLiteral("x"));
    sent.Data.WriteStream("big", big);
    ASSERT_TRUE(sent.Data.entries()[1].value.spill);

    TWireLimits limits;
    limits.memoryBudget = 1024;
    Pair pair;
    // The value may not fit in the socket's buffer; writeMessage would then wait for a reader that
    // this thread has not started.
    std::thread writer([&] { writeMessage(*pair.a, sent, 5000); });
    TReadResult got = readMessage(*pair.b, limits, 5000, 5000);
    writer.join();
    ASSERT_EQ(got.status, TReadStatus::Message);
    EXPECT_TRUE(got.message->Data.entries()[1].value.spill);
    EXPECT_EQ(got.message->Data.ReadStream("big")->readAll(), big);
    EXPECT_EQ(got.message->Data.ReadString("small"), "x");
}

struct MalformedCase {
    const char* name;
    QByteArray bytes;
    // 0: read as Invalid (an error reply), 1: framing error (connection
    // closed), 2: the end marker.
    int outcome;
};

class MalformedMessage : public ::testing::TestWithParam<MalformedCase> {};

// Each case is followed by a good message; after an Invalid one the reader
// is still in step and reads it.
TEST_P(MalformedMessage, IsRefusedWithoutAllocatingWhatItClaims)
{
    const MalformedCase& c = GetParam();
    TWireLimits limits;
    limits.maxDataBytes = 1 << 20;
    Pair pair;
    const QByteArray good = frame("7", entry("command", "alive"));
    std::thread writer([&] {
        // The reader may already have closed its end; an exception leaving a thread would end the
        // whole process.
        try {
            pair.a->write(c.bytes.constData(), c.bytes.size(), 2000);
            pair.a->write(good.constData(), good.size(), 2000);
        } catch (const EChannelError&) {
        }
    });
    if (c.outcome == 1) {
        EXPECT_THROW(readMessage(*pair.b, limits, 2000, 2000), EFramingError);
    } else {
        TReadResult got = readMessage(*pair.b, limits, 2000, 2000);
        EXPECT_EQ(int(got.status), c.outcome == 0 ? int(TReadStatus::Invalid) : int(TReadStatus::End));
        if (c.outcome == 0) {
            EXPECT_TRUE(got.error.startsWith("Malformed request: ")) << got.error.toStdString();
            EXPECT_EQ(got.message->ID, "9");
            TReadResult next = readMessage(*pair.b, limits, 2000, 2000);
            ASSERT_EQ(next.status, TReadStatus::Message);
            EXPECT_EQ(next.message->Data.ReadUTF8String("command"), "alive");
        }
    }
    // Closing the reader's end before join makes a write still under way fail at once rather than
    // wait out its 2000 ms.
    pair.b.reset();
    writer.join();
}

std::vector<MalformedCase> malformedCases()
{
    const QByteArray name = u16("command");
    // Faults in the id length or data size get outcome 1: the reader cannot tell where the next
    // message starts. Faults inside the data get 0, because the data size is sound and the reader
    // can skip to its end. Lengths of names and ids must be even, as UTF-16 units take two bytes.
    // EntryCutShort holds 3 of the 4 bytes of a name length.
    return {
        {"EndMarker", i64(-1), 2},
        {"NegativeIdLength", i64(-2), 1},
        {"HugeIdLength", i64(std::int64_t(1) << 40), 1},
        {"OddIdLength", i64(3) + "abc", 1},
        {"NegativeDataSize", i64(2) + u16("9") + i64(-5), 1},
        {"DataSizeAboveTheLimit", i64(2) + u16("9") + i64(std::int64_t(1) << 40), 1},
        {"NameLongerThanTheData", frame("9", i32(1000) + QByteArray(8, '\0')), 0},
        {"NegativeNameLength", frame("9", i32(-4) + QByteArray(12, '\0')), 0},
        {"OddNameLength", frame("9", i32(3) + "abc" + i64(0)), 0},
        {"ValueLongerThanTheData", frame("9", i32(name.size()) + name + i64(1 << 30)), 0},
        {"NegativeValueSize", frame("9", i32(name.size()) + name + i64(-1)), 0},
        {"EntryCutShort", frame("9", i32(name.size()).left(3)), 0},
        {"DuplicateName", frame("9", entry("command", "a") + entry("command", "b")), 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedMessage, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageData, TooManyEntriesOrNamesAreRefused)
{
    TWireLimits limits;
    limits.maxEntries = 3;
    // Each set breaks one limit only. many has 4 entries against 3, but just 16 bytes of names;
    // longNames has 2 entries, but two names of 40 bytes, 80 against 40.
    limits.maxNameBytesTotal = 40;
    QByteArray many;
    for (int i = 0; i < 4; ++i)
        many += entry(QStringLiteral("n%1").arg(i), "v");
    const QByteArray longNames = entry("a-rather-long-name-1", "v") + entry("a-rather-long-name-2", "v");
    for (const QByteArray& data : {many, longNames}) {
        Pair pair;
        const QByteArray bytes = frame("9", data);
        pair.a->write(bytes.constData(), bytes.size(), 1000);
        EXPECT_EQ(readMessage(*pair.b, limits, 1000, 1000).status, TReadStatus::Invalid);
    }
}

// A peer that stops in the middle of a message, or goes away, ends the read
// with the system's code rather than blocking the reader.
TEST(MessageData, StalledOrClosedPeerEndsTheRead)
{
    Pair stalled;
    // Promises 100 bytes of data and sends none, while the socket stays open.
    const QByteArray head = i64(2) + u16("9") + i64(100);
    stalled.a->write(head.constData(), head.size(), 1000);
    try {
        readMessage(*stalled.b, TWireLimits{}, 1000, 200);
        ADD_FAILURE() << "no error";
    } catch (const EChannelError& e) {
        EXPECT_EQ(e.code(), ETIMEDOUT);
    }
    Pair closed;
    // Closed before the first byte: without the end marker this is an error, not an End.
    closed.a.reset();
    try {
        readMessage(*closed.b, TWireLimits{}, 1000, 1000);
        ADD_FAILURE() << "no error";
    } catch (const EChannelError& e) {
        EXPECT_EQ(e.code(), EPIPE);
    }
    // Writing to a closed peer raises instead of killing the process.
    TMessageData message;
    message.Data.WriteString("x", "y");
    EXPECT_THROW(writeMessage(*closed.b, message, 1000), EChannelError);
}

// A value that the temporary file cannot take part way through: the message
// reads as refused with the system's error, and the reader, having skipped
// exactly the rest of it, reads the next message from its first byte.
TEST(MessageData, AValueTheTemporaryFileCannotTakeLeavesTheReaderInStep)
{
    TMessageData big{QStringLiteral("1"), TStreamStorage(1024)};
    // 1 MiB against the 256 KiB file limit below: the file fills after a part, with the rest of
    // the value and the entry "after" still to come. It is built before that limit applies, so the
    // sender's own file takes it whole.
    big.Data.WriteStream("data", QByteArray(1 << 20, 'x'));
    big.Data.WriteString("after", QStringLiteral("y"));
    TMessageData next;
    next.ID = QStringLiteral("2");
    next.Data.WriteString("command", QStringLiteral("alive"));
    TWireLimits limits;
    limits.memoryBudget = 1024;
    Pair pair;
    std::thread writer([&] {
        writeMessage(*pair.a, big, 5000);
        writeMessage(*pair.a, next, 5000);
    });
    // Declared outside the block so that the result outlives the limit, which is gone before the
    // second read.
    std::optional<TReadResult> first;
    {
        testing_support::FileSizeLimit full(rlim_t{256} * 1024);
        first = readMessage(*pair.b, limits, 5000, 2000);
    }
    ASSERT_EQ(first->status, TReadStatus::Invalid);
    EXPECT_TRUE(first->error.contains(QString::fromUtf8(std::strerror(EFBIG)))) << first->error.toStdString();
    // The bytes were well formed and only the storage failed, so the error must not blame the
    // request.
    EXPECT_FALSE(first->error.startsWith("Malformed")) << first->error.toStdString();
    TReadResult second = readMessage(*pair.b, limits, 5000, 2000);
    writer.join();
    ASSERT_EQ(second.status, TReadStatus::Message);
    EXPECT_EQ(second.message->ID, "2");
    EXPECT_EQ(second.message->Data.ReadString("command"), "alive");
}

}  // namespace
