// The import server's reading of what a peer sends: any bytes on the socket
// give messages, an invalid one (framed, its entries not) or a framing error
// that ends the connection, never more memory than the limits allow. A
// message read is written again and reads back the same, value by value.

#include "platform/ipc/wire_form.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace ipc;

struct Pair {
    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            std::perror("socketpair");
            std::abort();
        }
        writer = std::make_unique<TSocketChannel>(fds[0]);
        reader = std::make_unique<TSocketChannel>(fds[1]);
        // Room for the whole input: it is written before it is read.
        int room = 1 << 20;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    }
    std::unique_ptr<TSocketChannel> writer, reader;
};

// Small limits, so that an input of a few KiB reaches each of them, and a
// memory budget that sends larger values to the spill file.
TWireLimits smallLimits()
{
    TWireLimits limits;
    limits.maxIdBytes = 64;
    limits.maxDataBytes = 48 << 10;
    limits.maxNameBytes = 256;
    limits.maxEntries = 512;
    limits.maxNameBytesTotal = 8 << 10;
    limits.memoryBudget = 1024;
    return limits;
}

QByteArray valueBytes(const StoredValue& value)
{
    QByteArray bytes(static_cast<qsizetype>(value.size), Qt::Uninitialized);
    TStreamStorage::readValue(value, 0, bytes.data(), value.size);
    return bytes;
}

void expectSameAfterRewrite(const TMessageData& message, const TWireLimits& limits)
{
    Pair pair;
    writeMessage(*pair.writer, message, 1000);
    const TReadResult again = readMessage(*pair.reader, limits, 1000, 1000);
    bool same = again.status == TReadStatus::Message && again.message->ID == message.ID &&
                again.message->Data.Count() == message.Data.Count();
    for (std::size_t i = 0; same && i < message.Data.Count(); ++i) {
        const auto& a = message.Data.entries()[i];
        const auto& b = again.message->Data.entries()[i];
        same = a.name == b.name && valueBytes(a.value) == valueBytes(b.value);
    }
    if (!same) {
        std::fprintf(stderr, "message %s reads back otherwise once written\n", qPrintable(message.ID));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TWireLimits limits = smallLimits();
    Pair pair;
    pair.writer->write(reinterpret_cast<const char*>(data), static_cast<std::int64_t>(size), 1000);
    pair.writer.reset();  // the peer has said all it will
    try {
        for (;;) {
            TReadResult result = readMessage(*pair.reader, limits, 1000, 1000);
            if (result.status == TReadStatus::End)
                break;
            if (result.status == TReadStatus::Invalid) {
                if (result.error.isEmpty()) {
                    std::fprintf(stderr, "an invalid message without a reason\n");
                    std::abort();
                }
                continue;
            }
            const TStreamStorage& values = result.message->Data;
            for (const auto& entry : values.entries()) {
                (void)values.ReadString(entry.name);
                (void)values.ReadCardinal(entry.name);
                (void)values.ReadBoolean(entry.name);
                (void)values.ReadDateTime(entry.name);
                if (auto stream = values.ReadStream(entry.name))
                    (void)stream->readAll();
            }
            expectSameAfterRewrite(*result.message, limits);
        }
    } catch (const EChannelError&) {
        // A framing error or the end of the bytes inside a message: the
        // connection ends, as the server ends it.
    }
    return 0;
}
