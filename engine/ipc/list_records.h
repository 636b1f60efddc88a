#pragma once
// A request's lists (the recipients of a mail, its attachments) as one value
// each, a record after another, so that a mail of 100,000 attachments is a
// handful of values, not hundreds of thousands: neither side keeps an entry
// per record, and the server reads each record when the writer asks for it.
//
// Numbers are little-endian; a text is its byte count (u32) and its UTF-16LE;
// a source is its byte count (u32; 0: none) and the element's own properties
// in the source, as the serialized form of an item that holds nothing else
// (rdo::serialize). Each element carries its own source, so the item's
// "source" holds the item's own properties only, and neither side ever
// holds the sources of all elements at once.
//   recipients ("to", "cc", "bcc"): name, address, address type (texts),
//     source
//   attachments ("attachments"):
//     kind (u8): 0 a slot without attachment, 1 a file, 2 a file whose data
//                the source cannot give, 3 an attached mail
//     identity (u32): the attachment's in the source, 0 when not known
//     file name, content id (texts), source
//     a file: its data in pieces, each its byte count (u32) and its bytes,
//             ended by a count of 0 (whole) or kBrokenOff (the source broke
//             off: the attachment is left out as one without data)
//     an attached mail: its display name (text), then its values (i64 byte
//             count and the bytes) in the form of a message's data, its
//             lists packed the same way and its own "source" among them
// A text longer than kMaxRecordText is refused: no name or address is that
// long, and the reader allocates no more than it allows.

#include "platform/ipc/message_data.h"

#include <QIODevice>
#include <QString>

#include <cstdint>

namespace engine::request {

enum class AttachmentKind : std::uint8_t { Absent = 0, File = 1, NoData = 2, Mail = 3 };

inline constexpr std::uint32_t kBrokenOff = 0xFFFFFFFF;
inline constexpr std::uint32_t kMaxRecordText = 1 << 20;

// Appends records to a value of the request.
class RecordWriter {
public:
    RecordWriter(ipc::TStreamStorage& data, const QString& name) : m_out(data, name) {}
    void u8(std::uint8_t v) { m_out.append(reinterpret_cast<const char*>(&v), 1); }
    void u32(std::uint32_t v);
    void i64(std::int64_t v);
    void text(const QString& text);
    // A source: the bytes with their count (nothing: an empty one).
    void source(const QByteArray& bytes);
    // The device's bytes in pieces; false (with the end marked kBrokenOff)
    // when a read failed part way.
    bool pieces(QIODevice& device);
    // A message's entries, in the form of a message's data.
    void entries(const ipc::TStreamStorage& data);
    std::int64_t size() const { return m_out.size(); }
    void finish() { m_out.finish(); }

private:
    ipc::TValueWriter m_out;
};

// Reads records from a stored value; a record that runs past the value's
// end raises std::runtime_error naming the list.
class RecordReader {
public:
    RecordReader(const ipc::StoredValue& value, QString list) : m_value(value), m_list(std::move(list)) {}
    bool atEnd() const { return m_at >= m_value.size; }
    std::int64_t position() const { return m_at; }
    void seek(std::int64_t at) { m_at = at; }
    std::uint8_t u8();
    std::uint32_t u32();
    std::int64_t i64();
    QString text();
    // Past a text, refused for a length text() refuses.
    void skipText();
    // A source's bytes; empty for none.
    QByteArray source();
    // Past a source: its byte count.
    std::int64_t skipSource();
    // Past the pieces of a file's data: its size, or -1 when it broke off.
    std::int64_t skipPieces();
    // The next `size` bytes, as a part of the value.
    ipc::StoredValue part(std::int64_t size);

private:
    // A text's byte count, checked: even, at most kMaxRecordText, within the value.
    std::uint32_t textBytes();
    void read(char* buffer, std::int64_t size);
    void need(std::int64_t size) const;
    const ipc::StoredValue& m_value;
    QString m_list;
    std::int64_t m_at = 0;
};

// A file's data in pieces read back as one stream, of the size the pieces
// add up to; read front to back, as the writer does.
std::unique_ptr<QIODevice> piecesDevice(const ipc::StoredValue& value, std::int64_t offset, std::int64_t size);

}  // namespace engine::request
