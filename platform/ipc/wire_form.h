#pragma once
// A message on the channel: the id length (signed 64-bit little-endian, in
// bytes), the id (UTF-16LE), the data size (signed 64-bit) and the data, a
// sequence of entries each made of a name length (signed 32-bit), the name
// (UTF-16LE), a value size (signed 64-bit) and the value. An id length of
// -1 in place of a message ends the connection.
//
// Every length read is checked against the limits and against what is left
// of the data before anything is allocated for it.

#include "platform/ipc/message_data.h"
#include "platform/ipc/socket_channel.h"

namespace ipc {

struct TWireLimits {
    std::int64_t maxIdBytes = 256;
    std::int64_t maxDataBytes = std::int64_t(1) << 30;
    // Room for the names of the most deeply attached mail.
    std::int32_t maxNameBytes = 2048;
    std::int64_t maxEntries = 200000;
    std::int64_t maxNameBytesTotal = 8 << 20;
    std::int64_t memoryBudget = TStreamStorage::kDefaultMemoryBudget;
    // Once its first byte came, a message must arrive whole within this
    // (kNoTimeout: only each wait is bounded), plus one millisecond for
    // every bytesPerMs bytes it brought, so that a large one is never cut
    // off while a peer that trickles is.
    int wholeMessageMs = kNoTimeout;
    std::int64_t bytesPerMs = 1024;
};

enum class TReadStatus {
    Message,  // a whole, well-formed message
    End,      // the end marker
    Invalid,  // framed correctly but its entries are not: error holds why, message the id
};

struct TReadResult {
    TReadStatus status = TReadStatus::End;
    std::unique_ptr<TMessageData> message;
    QString error;
};

// Raised for a frame whose lengths cannot be trusted: the connection cannot
// go on after it.
class EFramingError : public EChannelError {
public:
    explicit EFramingError(const std::string& what) : EChannelError(EPROTO, what) {}
};

// firstTimeoutMs bounds the wait for the message to begin, nextTimeoutMs
// each wait inside it; stop ends the read wherever it is.
TReadResult readMessage(TSocketChannel& channel, const TWireLimits& limits, int firstTimeoutMs, int nextTimeoutMs,
                        const TStopSignal* stop = nullptr);
void writeMessage(TSocketChannel& channel, const TMessageData& message, int timeoutMs,
                  const TStopSignal* stop = nullptr);
void writeEndMarker(TSocketChannel& channel, int timeoutMs);

// A message's entries kept as one value (an attached mail's values inside a
// request's), in the form of a message's data: the entries of block go to
// data as parts of it. Returns why the block is not well formed, empty when
// it is.
QString readEntries(const StoredValue& block, const TWireLimits& limits, TStreamStorage& data);
void writeEntries(const TStreamStorage& data, TValueWriter& out);
// The bytes writeEntries writes.
std::int64_t entriesSize(const TStreamStorage& data);

}  // namespace ipc
