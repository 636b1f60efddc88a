/*
 * Turns messages into bytes on a channel and back. One template, readEntries, parses the entries
 * from either of two sources: Reader pulls them from the socket, StoredReader from a block already
 * kept. readMessage throws when the lengths that frame a message are bad, but reports bad entries
 * in its result, after passing over the rest of the data so that the next message can be read. The
 * writing side has to put out exactly the bytes that entriesSize counts, because that size goes
 * ahead of the entries.
 */
#include "platform/ipc/wire_form.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ipc {

namespace {

// Bytes gathered before one write to the channel.
constexpr std::int64_t kSendChunk = std::int64_t{64} * 1024;

// The numbers and texts of the wire form, over the read() of In.
template <class In>
class FormReads {
public:
    std::int64_t int64()
    {
        char b[8];
        self().read(b, 8);
        return qFromLittleEndian<std::int64_t>(b);
    }
    std::int32_t int32()
    {
        char b[4];
        self().read(b, 4);
        return qFromLittleEndian<std::int32_t>(b);
    }
    // bytes must be even and not negative, which the callers check first: the text gets bytes / 2
    // units, so an odd count would write past them.
    QString utf16(std::int64_t bytes)
    {
        QString text(bytes / 2, Qt::Uninitialized);
        self().read(reinterpret_cast<char*>(text.data()), bytes);
        return text;
    }

private:
    In& self() { return static_cast<In&>(*this); }
};

// Counts what it takes from the channel and moves the message's deadline on as bytes arrive.
// Everything read after a message's first byte goes through read(), skipped bytes too, so both
// figures stay right.
class Reader : public FormReads<Reader> {
public:
    Reader(TSocketChannel& channel, const TWireLimits& limits, int timeoutMs, const TStopSignal* stop)
        : m_channel(channel), m_bounds{timeoutMs, std::nullopt, stop},
          m_bytesPerMs(std::max<std::int64_t>(1, limits.bytesPerMs))
    {
        // The time for the whole message runs from here, so the reader is to be made only once the
        // message has begun.
        if (limits.wholeMessageMs != kNoTimeout)
            m_bounds.deadline = Clock::now() + std::chrono::milliseconds(limits.wholeMessageMs);
    }
    void read(char* buffer, std::int64_t size)
    {
        m_channel.read(buffer, size, m_bounds);
        m_read += size;
        if (m_bounds.deadline) {
            // The remainder is carried over so that small reads add up. At 1024 bytes per ms, a
            // read of 1500 adds 1 ms and leaves 476; 600 more make 1076, which adds another and
            // leaves 52.
            m_credit += size;
            *m_bounds.deadline += std::chrono::milliseconds(m_credit / m_bytesPerMs);
            m_credit %= m_bytesPerMs;
        }
    }
    void skip(std::int64_t bytes)
    {
        char scratch[4096];
        while (bytes > 0) {
            const std::int64_t n = std::min<std::int64_t>(bytes, sizeof scratch);
            read(scratch, n);
            bytes -= n;
        }
    }
    // Every byte taken from the channel so far.
    std::int64_t bytesRead() const { return m_read; }
    void take(TStreamStorage& data, const QString& name, std::int64_t size)
    {
        // The storage pulls the value through source, which hands each request back to read(); a
        // failure there comes out as an exception, not as a false return.
        data.addRaw(name, size, &Reader::source, this);
    }
    static bool source(void* self, char* buffer, std::int64_t size)
    {
        static_cast<Reader*>(self)->read(buffer, size);
        return true;
    }

private:
    TSocketChannel& m_channel;
    TWaitBounds m_bounds;
    std::int64_t m_bytesPerMs;
    std::int64_t m_credit = 0;
    std::int64_t m_read = 0;
};

// A data block kept already (an attached mail's values inside a request's
// value): its entries become parts of it, nothing is copied.
class StoredReader : public FormReads<StoredReader> {
public:
    // Only a reference is held, so the block must outlive the reader.
    explicit StoredReader(const StoredValue& block) : m_block(block) {}
    void take(TStreamStorage& data, const QString& name, std::int64_t size)
    {
        data.WriteStored(name, subValue(m_block, m_at, size));
        m_at += size;
    }

    // The callers check every length against what is left first.
    void read(char* buffer, std::int64_t size)
    {
        TStreamStorage::readValue(m_block, m_at, buffer, size);
        m_at += size;
    }

private:
    const StoredValue& m_block;
    std::int64_t m_at = 0;
};

// The entries of a data block of `size` bytes; an invalid one leaves the rest
// of the block unread and returns why. consumed counts the entries read
// whole, for the limits; what the reader took counts for the skip.
template <class In>
QString readEntries(In& in, std::int64_t size, const TWireLimits& limits, TStreamStorage& data)
{
    std::int64_t consumed = 0;
    std::int64_t nameBytesTotal = 0;
    while (consumed < size) {
        // Entries that data held before the call count towards the limit too.
        if (std::int64_t(data.Count()) >= limits.maxEntries)
            return QStringLiteral("too many values");
        // The least an entry can take is 12 bytes: its name length and its value size, with both
        // name and value empty.
        if (size - consumed < 4 + 8)
            return QStringLiteral("a value is cut short");
        const std::int32_t nameBytes = in.int32();
        consumed += 4;
        // The 8 bytes of the value size are set aside. In a block of 20 bytes, 16 are left after
        // the first name length, so that name may take 8 at most.
        if (nameBytes < 0 || nameBytes > limits.maxNameBytes || nameBytes % 2 != 0 || nameBytes > size - consumed - 8)
            return QStringLiteral("a value name has a bad length (%1)").arg(nameBytes);
        nameBytesTotal += nameBytes;
        if (nameBytesTotal > limits.maxNameBytesTotal)
            return QStringLiteral("the value names are too long");
        const QString name = in.utf16(nameBytes);
        consumed += nameBytes;
        const std::int64_t valueSize = in.int64();
        consumed += 8;
        if (valueSize < 0 || valueSize > size - consumed)
            return QStringLiteral("the value \"%1\" has a bad size (%2)").arg(name).arg(valueSize);
        // Checked before the value is taken, so its bytes are still unread when the error returns
        // and fall to the caller's skip.
        if (data.Exists(name))
            return QStringLiteral("Value with name \"%1\" already exists").arg(name);
        in.take(data, name, valueSize);
        consumed += valueSize;
    }
    return {};
}

void put64(QByteArray& out, std::int64_t v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

void put32(QByteArray& out, std::int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putUtf16(QByteArray& out, const QString& text)
{
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

}  // namespace

TReadResult readMessage(TSocketChannel& channel, const TWireLimits& limits, int firstTimeoutMs, int nextTimeoutMs,
                        const TStopSignal* stop)
{
    TReadResult result;
    char head[8];
    // The first byte is read alone, since the wait for a message to begin has its own bound; the
    // reader and its deadline start after it.
    channel.read(head, 1, firstTimeoutMs, stop);
    Reader in(channel, limits, nextTimeoutMs, stop);
    in.read(head + 1, 7);
    const std::int64_t idBytes = qFromLittleEndian<std::int64_t>(head);
    if (idBytes == -1)
        return result;
    // Without a sound id length there is no telling where the next message starts, so this throws
    // instead of returning Invalid.
    if (idBytes < 0 || idBytes > limits.maxIdBytes || idBytes % 2 != 0)
        throw EFramingError("the message id has a bad length (" + std::to_string(idBytes) + ")");
    result.message = std::make_unique<TMessageData>(TMessageData{QString(), TStreamStorage(limits.memoryBudget)});
    result.message->ID = in.utf16(idBytes);
    const std::int64_t size = in.int64();
    if (size < 0 || size > limits.maxDataBytes)
        throw EFramingError("the message data has a bad size (" + std::to_string(size) + ")");
    // The reader never saw the first byte of the head, but only the difference counts. With a
    // 10-byte id this is 7 + 10 + 8 = 25; if parsing 100 bytes of data stops at 65, 40 were used
    // and 60 are skipped.
    const std::int64_t dataStart = in.bytesRead();
    QString error;
    try {
        error = readEntries(in, size, limits, result.message->Data);
        if (!error.isEmpty())
            error = QStringLiteral("Malformed request: ") + error;
    } catch (const EStorageError& e) {
        error = QStringLiteral("Malformed request: ") + QString::fromStdString(e.what());
    } catch (const std::system_error& e) {
        // The request is sound; this side could not keep it (a full
        // temporary folder).
        error = QStringLiteral("The request cannot be kept: ") + QString::fromStdString(e.what());
    }
    if (!error.isEmpty()) {
        // Past what was read of it, the rest of the message, to the byte.
        in.skip(size - (in.bytesRead() - dataStart));
        result.status = TReadStatus::Invalid;
        result.error = error;
        // Entries read before the fault are dropped; the id stays, so the caller can still tell
        // which message failed.
        result.message->Data = TStreamStorage(limits.memoryBudget);
        return result;
    }
    result.status = TReadStatus::Message;
    return result;
}

void writeMessage(TSocketChannel& channel, const TMessageData& message, int timeoutMs, const TStopSignal* stop)
{
    const std::int64_t size = entriesSize(message.Data);
    QByteArray out;
    out.reserve(kSendChunk + 1024);
    put64(out, message.ID.size() * 2);
    putUtf16(out, message.ID);
    put64(out, size);
    // Small entries gather in out until a chunk is full, so they share one write.
    auto flush = [&](bool always) {
        if (always || out.size() >= kSendChunk) {
            channel.write(out.constData(), out.size(), timeoutMs, stop);
            out.clear();
        }
    };
    for (const TStreamStorage::Entry& e : message.Data.entries()) {
        put32(out, std::int32_t(e.name.size() * 2));
        putUtf16(out, e.name);
        put64(out, e.value.size);
        // A value of 150 KiB goes in pieces of 64, 64 and 22; the last stays in out for the
        // entries that follow.
        for (std::int64_t at = 0; at < e.value.size;) {
            const std::int64_t n = std::min(e.value.size - at, kSendChunk);
            const qsizetype base = out.size();
            out.resize(base + n);
            TStreamStorage::readValue(e.value, at, out.data() + base, n);
            at += n;
            flush(false);
        }
        // Entries with empty values never enter the loop above, so their names need this check to
        // be sent in time.
        flush(false);
    }
    flush(true);
}

// Has to match what writeMessage and writeEntries put out. A name of 2 characters with a 10-byte
// value makes 4 + 4 + 8 + 10 = 26.
std::int64_t entriesSize(const TStreamStorage& data)
{
    std::int64_t size = 0;
    for (const TStreamStorage::Entry& e : data.entries())
        size += 4 + e.name.size() * 2 + 8 + e.value.size;
    return size;
}

// A storage error becomes the returned text as well. Entries added before a fault stay in data,
// unlike in readMessage, so data is complete only when the result is empty.
QString readEntries(const StoredValue& block, const TWireLimits& limits, TStreamStorage& data)
{
    StoredReader in(block);
    try {
        return readEntries(in, block.size, limits, data);
    } catch (const EStorageError& e) {
        return QString::fromStdString(e.what());
    }
}

void writeEntries(const TStreamStorage& data, TValueWriter& out)
{
    QByteArray head;
    for (const TStreamStorage::Entry& e : data.entries()) {
        head.clear();
        put32(head, std::int32_t(e.name.size() * 2));
        putUtf16(head, e.name);
        put64(head, e.value.size);
        // Name and sizes go first, then the value, in the order the template readEntries takes
        // them.
        out.append(head);
        out.append(e.value);
    }
}

// The -1 stands where an id length would, so it may only follow a whole message; readMessage
// answers it with End and no message.
void writeEndMarker(TSocketChannel& channel, int timeoutMs)
{
    QByteArray out;
    put64(out, -1);
    channel.write(out.constData(), out.size(), timeoutMs);
}

}  // namespace ipc
