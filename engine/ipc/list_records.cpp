/*
 * Turns the records of a request's lists into bytes and back. RecordWriter appends numbers, texts
 * and file data to a value that is still growing, while RecordReader moves one position through a
 * finished value and checks each length before it reads or allocates. Both must call for the parts
 * of a record in the same order, since nothing in the bytes tells one part from another. File data
 * is first stepped over with skipPieces, whose result then sizes the stream that piecesDevice
 * opens on the same bytes.
 */
#include "engine/ipc/list_records.h"

#include "platform/ipc/wire_form.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace engine::request {

namespace {

// The most bytes of a file's data in one piece.
constexpr std::int64_t kPieceBytes = std::int64_t{64} * 1024;

// The pieces of a file's data as one stream. The writer reads it front to
// back; a seek elsewhere starts the walk over the pieces again.
class PiecesDevice final : public QIODevice {
public:
    PiecesDevice(const ipc::StoredValue& value, std::int64_t offset, std::int64_t size)
        : m_value(value), m_first(offset), m_size(size)
    {
        restart();
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_size; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        try {
            // pos() moves on a seek, m_done only with the walk. They also differ after a read that
            // failed part way, so the next read finds its place again from the first piece.
            if (pos() != m_done) {
                restart();
                skipTo(pos());
            }
            qint64 n = 0;
            // Bounded by m_size, so the end mark behind the last piece is not taken for another
            // count.
            while (n < maxSize && m_done < m_size) {
                if (m_left == 0)
                    nextPiece();
                const std::int64_t take = std::min<std::int64_t>(maxSize - n, m_left);
                ipc::TStreamStorage::readValue(m_value, m_at, data + n, take);
                m_at += take;
                m_left -= take;
                m_done += take;
                n += take;
            }
            return n;
        } catch (const std::exception& e) {
            // The reader's exceptions become QIODevice's own error form, a result of -1 and an
            // error string.
            setErrorString(QString::fromStdString(e.what()));
            return -1;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void restart()
    {
        m_at = m_first;
        m_left = 0;
        m_done = 0;
    }
    void nextPiece()
    {
        char b[4];
        ipc::TStreamStorage::readValue(m_value, m_at, b, 4);
        m_at += 4;
        m_left = qFromLittleEndian<std::uint32_t>(b);
    }
    // With pieces of 65536 and 10 bytes, a target of 65540 passes the first whole and stops 4
    // bytes into the second, leaving m_left at 6.
    void skipTo(std::int64_t target)
    {
        while (m_done < target) {
            if (m_left == 0)
                nextPiece();
            const std::int64_t step = std::min(m_left, target - m_done);
            m_at += step;
            m_left -= step;
            m_done += step;
        }
    }

    ipc::StoredValue m_value;
    std::int64_t m_first;
    std::int64_t m_size;
    std::int64_t m_at = 0;
    std::int64_t m_left = 0;  // of the piece at m_at
    std::int64_t m_done = 0;  // bytes of data read
};

}  // namespace

void RecordWriter::u32(std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_out.append(b, 4);
}

void RecordWriter::i64(std::int64_t v)
{
    char b[8];
    qToLittleEndian(v, b);
    m_out.append(b, 8);
}

void RecordWriter::text(const QString& text)
{
    const std::int64_t bytes = text.size() * 2;
    if (bytes > kMaxRecordText)
        throw std::runtime_error("a name or address in the item is longer than " + std::to_string(kMaxRecordText) +
                                 " bytes");
    u32(std::uint32_t(bytes));
    m_out.append(reinterpret_cast<const char*>(text.utf16()), bytes);
}

void RecordWriter::source(const QByteArray& bytes)
{
    if (bytes.size() > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("the source properties of a recipient or an attachment are too large to send");
    u32(std::uint32_t(bytes.size()));
    m_out.append(bytes);
}

// Writes no byte count of its own; the i64 in front of an attached mail's values has to be written
// before this call.
void RecordWriter::entries(const ipc::TStreamStorage& data)
{
    ipc::writeEntries(data, m_out);
}

bool RecordWriter::pieces(QIODevice& device)
{
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(piece.data(), kPieceBytes);
        // A read of 0 bytes ends a sequential device, but on one with a known size it counts as a
        // failure while bytes remain. Pieces already written stay in the value, and kBrokenOff
        // tells the reader to discard them.
        if (n < 0 || (n == 0 && !device.isSequential() && device.pos() < device.size())) {
            u32(kBrokenOff);
            return false;
        }
        if (n == 0)
            break;
        // 150000 bytes read in full pieces go out as 65536, 65536 and 18928, then the 0.
        u32(std::uint32_t(n));
        m_out.append(piece.constData(), n);
    }
    u32(0);
    return true;
}

void RecordReader::need(std::int64_t size) const
{
    // Compared with what remains, because m_at + size could overflow for a huge i64 taken from the
    // request.
    if (size < 0 || size > m_value.size - m_at)
        throw std::runtime_error(("The list \"" + m_list + "\" of the request is cut short").toStdString());
}

void RecordReader::read(char* buffer, std::int64_t size)
{
    need(size);
    ipc::TStreamStorage::readValue(m_value, m_at, buffer, size);
    m_at += size;
}

std::uint8_t RecordReader::u8()
{
    char b;
    read(&b, 1);
    return std::uint8_t(b);
}

std::uint32_t RecordReader::u32()
{
    char b[4];
    read(b, 4);
    return qFromLittleEndian<std::uint32_t>(b);
}

std::int64_t RecordReader::i64()
{
    char b[8];
    read(b, 8);
    return qFromLittleEndian<std::int64_t>(b);
}

// A scan that skips a text refuses what reading it would: a request is
// refused before the writer is handed any of it.
std::uint32_t RecordReader::textBytes()
{
    const std::uint32_t bytes = u32();
    if (bytes > kMaxRecordText || bytes % 2 != 0)
        throw std::runtime_error(
            ("A text in the list \"" + m_list + "\" of the request has a bad length (" + QString::number(bytes) + ")")
                .toStdString());
    need(bytes);
    return bytes;
}

QString RecordReader::text()
{
    const std::uint32_t bytes = textBytes();
    QString text(bytes / 2, Qt::Uninitialized);
    read(reinterpret_cast<char*>(text.data()), bytes);
    return text;
}

void RecordReader::skipText()
{
    // textBytes moves m_at past the count before the addition takes place, so "Bob" advances it by
    // 4 + 6 bytes.
    m_at += textBytes();
}

QByteArray RecordReader::source()
{
    const std::uint32_t bytes = u32();
    // Checked before the allocation, so a false count cannot claim gigabytes.
    need(bytes);
    QByteArray source(qsizetype(bytes), Qt::Uninitialized);
    read(source.data(), bytes);
    return source;
}

std::int64_t RecordReader::skipSource()
{
    const std::uint32_t bytes = u32();
    need(bytes);
    m_at += bytes;
    return bytes;
}

std::int64_t RecordReader::skipPieces()
{
    std::int64_t size = 0;
    for (;;) {
        const std::uint32_t n = u32();
        if (n == 0)
            return size;
        // Must come before need, which would refuse this mark as a length. Either end leaves the
        // position at the next record.
        if (n == kBrokenOff)
            return -1;
        need(n);
        m_at += n;
        size += n;
    }
}

ipc::StoredValue RecordReader::part(std::int64_t size)
{
    need(size);
    ipc::StoredValue value = ipc::subValue(m_value, m_at, size);
    m_at += size;
    return value;
}

std::unique_ptr<QIODevice> piecesDevice(const ipc::StoredValue& value, std::int64_t offset, std::int64_t size)
{
    return std::make_unique<PiecesDevice>(value, offset, size);
}

}  // namespace engine::request
