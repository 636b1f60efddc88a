/*
 * Stores named values as untyped bytes and reads them back as text, numbers, times or streams.
 * Each typed write encodes its value and passes it to a byte write, which keeps it in memory while
 * the running total fits the budget and otherwise appends it to one spill file per store. Entries
 * sit in a vector in the order added, with a hash from name to position. Readers find the entry,
 * copy or share its bytes and decode them. A value gathered in pieces becomes visible only once
 * its writer is finished.
 */
#include "platform/ipc/message_data.h"

#include "platform/ipc/spill_file.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ipc {

namespace {

// Bytes copied at a time from a stream into a stored value.
constexpr std::int64_t kCopyChunk = std::int64_t{64} * 1024;
// 1899-12-30T00:00:00Z in milliseconds since the Unix epoch.
constexpr double kDayZeroMs = -2209161600000.0;
constexpr double kMsPerDay = 86400000.0;

// Two bytes per UTF-16 unit in the host's byte order, with no terminator: "ab" gives 4 bytes.
QByteArray utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

}  // namespace

// 1970-01-01T12:00Z is 43200000 ms, so (43200000 + 2209161600000) / 86400000 = 25569.5 days.
double dateTimeToDays(const QDateTime& time)
{
    return (double(time.toMSecsSinceEpoch()) - kDayZeroMs) / kMsPerDay;
}

QDateTime daysToDateTime(double days)
{
    // A double of days holds well under a microsecond, so rounding to the
    // millisecond gives back the time that was written.
    const double ms = std::round(days * kMsPerDay + kDayZeroMs);
    // Must come before the cast: converting NaN or a double out of range to an integer is
    // undefined. The limit is 100 million days either side of the Unix epoch.
    if (!std::isfinite(ms) || std::fabs(ms) > 8.64e15)
        return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

std::shared_ptr<SpillFile> TStreamStorage::spillFile()
{
    // Created by the first value that needs it. Each spilled value holds a reference, so the file
    // outlasts the store while a copied value still uses it.
    if (!m_spill)
        m_spill = std::make_shared<SpillFile>();
    return m_spill;
}

void TStreamStorage::add(const QString& name, StoredValue value)
{
    if (m_index.contains(name))
        throw EStorageError("Value with name \"" + name.toStdString() + "\" already exists");
    // A position, not a pointer, since growth of the vector moves the entries. Taken before
    // push_back, it is the index the new entry gets.
    m_index.insert(name, m_entries.size());
    m_entries.push_back({name, std::move(value)});
}

void TStreamStorage::WriteString(const QString& name, const QString& value)
{
    if (!value.isEmpty())
        WriteStream(name, utf16Bytes(value));
}

void TStreamStorage::WriteUTF8String(const QString& name, const QByteArray& value)
{
    if (!value.isEmpty())
        WriteStream(name, value);
}

void TStreamStorage::WriteCardinal(const QString& name, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    WriteStream(name, QByteArray(bytes, 4));
}

void TStreamStorage::WriteBoolean(const QString& name, bool value)
{
    // False is stored too, as one zero byte, so Exists can tell it from a value never written.
    WriteStream(name, QByteArray(1, value ? '\1' : '\0'));
}

void TStreamStorage::WriteDateTime(const QString& name, const QDateTime& value)
{
    if (!value.isValid())
        return;
    const double days = dateTimeToDays(value);
    std::uint64_t raw;
    // Copies the bit pattern of the double, so that its byte order can be fixed as an integer's.
    std::memcpy(&raw, &days, sizeof raw);
    char bytes[8];
    qToLittleEndian(raw, bytes);
    WriteStream(name, QByteArray(bytes, 8));
}

void TStreamStorage::WriteStream(const QString& name, const QByteArray& value)
{
    if (value.isEmpty())
        return;
    // Checked before any byte is stored, so a duplicate leaves the memory count and the spill file
    // as they were.
    if (m_index.contains(name))
        throw EStorageError("Value with name \"" + name.toStdString() + "\" already exists");
    StoredValue stored;
    stored.size = value.size();
    // The budget covers the sum of values. With 1000 of 1024 bytes used, 24 more stay in memory
    // and 25 go to the file; a smaller value after that may still fit in memory.
    if (m_inMemory + value.size() <= m_budget) {
        stored.bytes = value;
        m_inMemory += value.size();
    } else {
        stored.spill = spillFile();
        stored.offset = stored.spill->append(value.constData(), value.size());
    }
    add(name, std::move(stored));
}

void TStreamStorage::WriteStream(const QString& name, QIODevice& device)
{
    if (m_index.contains(name))
        throw EStorageError("Value with name \"" + name.toStdString() + "\" already exists");
    TValueWriter value(*this, name);
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(chunk.data(), kCopyChunk);
        // Zero bytes from a random-access device short of its end is a failed read, not the end.
        // Raising here drops the writer unfinished, so no entry appears.
        if (n < 0 || (n == 0 && !device.isSequential() && device.pos() < device.size()))
            throw EStorageError("Reading the value \"" + name.toStdString() +
                                "\" failed: " + device.errorString().toStdString());
        if (n == 0)
            break;
        value.append(chunk.constData(), n);
    }
    value.finish();
}

void TStreamStorage::WriteStored(const QString& name, StoredValue value)
{
    if (value.size <= 0)
        return;
    // The bytes exist already, so the budget is not tested, but counting them sends later values
    // to the file sooner.
    if (!value.spill)
        m_inMemory += value.size;
    add(name, std::move(value));
}

std::int64_t TStreamStorage::MemoryUse() const
{
    // An entry, its index node and the allocations' own heads.
    constexpr std::int64_t kPerEntry = 160;
    // Uses the capacity, as slots reserved but not filled take memory too.
    std::int64_t use = m_inMemory + std::int64_t(m_entries.capacity() * sizeof(Entry));
    for (const Entry& e : m_entries)
        use += kPerEntry + e.name.size() * 2;
    return use;
}

TValueWriter::TValueWriter(TStreamStorage& storage, QString name) : m_storage(storage), m_name(std::move(name)) {}

void TValueWriter::append(const char* data, std::int64_t size)
{
    if (size <= 0)
        return;
    // The writer's own bytes join m_inMemory only in finish(), so they are added to the test here.
    if (!m_value.spill && m_storage.m_inMemory + m_value.bytes.size() + size <= m_storage.m_budget) {
        m_value.bytes.append(data, size);
        m_value.size += size;
        return;
    }
    // The first piece over budget moves the earlier ones to the file. With a budget of 1024 and
    // nothing else held, pieces of 600 and 600 bytes end up as one run of 1200.
    if (!m_value.spill) {
        m_value.spill = m_storage.spillFile();
        m_value.offset = m_value.spill->append(m_value.bytes.constData(), m_value.bytes.size());
        m_value.bytes = QByteArray();
    }
    // The value is a single offset and size, so nothing else may append to this spill file between
    // the first spilled piece and finish().
    m_value.spill->append(data, size);
    m_value.size += size;
}

void TValueWriter::append(const StoredValue& value)
{
    if (!value.spill) {
        append(value.bytes.constData() + value.offset, value.size);
        return;
    }
    // Goes through a buffer of at most kCopyChunk bytes, so a large spilled value is never loaded
    // whole.
    QByteArray chunk(std::min(value.size, kCopyChunk), Qt::Uninitialized);
    for (std::int64_t at = 0; at < value.size;) {
        const std::int64_t n = std::min(value.size - at, kCopyChunk);
        TStreamStorage::readValue(value, at, chunk.data(), n);
        append(chunk.constData(), n);
        at += n;
    }
}

void TValueWriter::finish()
{
    if (m_value.size == 0)
        return;
    if (!m_value.spill)
        m_storage.m_inMemory += m_value.bytes.size();
    m_storage.add(m_name, std::move(m_value));
    // The move leaves the size behind; the reset makes a second finish() do nothing.
    m_value = StoredValue();
}

// Unlike the Write calls, a size of 0 still makes an entry. The entry is added last, so a source
// that fails leaves none.
void TStreamStorage::addRaw(const QString& name, std::int64_t size, ByteSource source, void* context)
{
    if (m_index.contains(name))
        throw EStorageError("Value with name \"" + name.toStdString() + "\" already exists");
    StoredValue stored;
    stored.size = size;
    if (m_inMemory + size <= m_budget) {
        stored.bytes.resize(size);
        if (!source(context, stored.bytes.data(), size))
            throw EStorageError("the value \"" + name.toStdString() + "\" is cut short");
        m_inMemory += size;
    } else {
        stored.spill = spillFile();
        // The end of the file before the first chunk is where the value will start.
        stored.offset = stored.spill->size();
        QByteArray chunk(kCopyChunk, Qt::Uninitialized);
        for (std::int64_t left = size; left > 0;) {
            const std::int64_t n = std::min(left, kCopyChunk);
            if (!source(context, chunk.data(), n))
                throw EStorageError("the value \"" + name.toStdString() + "\" is cut short");
            stored.spill->append(chunk.constData(), n);
            left -= n;
        }
    }
    add(name, std::move(stored));
}

// Offset counts from the start of the value, and the range is not checked here: the caller keeps
// it inside.
void TStreamStorage::readValue(const StoredValue& value, std::int64_t offset, char* buffer, std::int64_t size)
{
    if (!value.spill)
        std::memcpy(buffer, value.bytes.constData() + value.offset + offset, size_t(size));
    else
        value.spill->read(value.offset + offset, buffer, size);
}

StoredValue subValue(const StoredValue& value, std::int64_t offset, std::int64_t size)
{
    StoredValue part = value;
    // Offsets add up, so parts of parts work: 10 into a value at offset 100 gives 110.
    part.offset += offset;
    part.size = size;
    return part;
}

// The pointer holds until the next entry is added, which may move the vector's contents.
const StoredValue* TStreamStorage::find(const QString& name) const
{
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? nullptr : &m_entries[*it].value;
}

// A negative expected size accepts any length. The whole value is brought into memory, even from
// the spill file.
QByteArray TStreamStorage::small(const QString& name, std::int64_t expected) const
{
    const StoredValue* v = find(name);
    if (!v || (expected >= 0 && v->size != expected))
        return {};
    // Only a value that fills its array can be returned shared; a part must be copied out.
    if (!v->spill && v->offset == 0 && v->size == v->bytes.size())
        return v->bytes;
    QByteArray bytes(v->size, Qt::Uninitialized);
    readValue(*v, 0, bytes.data(), v->size);
    return bytes;
}

QString TStreamStorage::ReadString(const QString& name) const
{
    const StoredValue* v = find(name);
    if (!v || v->size % 2 != 0)
        return {};
    const QByteArray bytes = small(name, -1);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

QByteArray TStreamStorage::ReadUTF8String(const QString& name) const
{
    return small(name, -1);
}

std::uint32_t TStreamStorage::ReadCardinal(const QString& name) const
{
    const QByteArray bytes = small(name, 4);
    return bytes.isEmpty() ? 0 : qFromLittleEndian<std::uint32_t>(bytes.constData());
}

bool TStreamStorage::ReadBoolean(const QString& name) const
{
    const QByteArray bytes = small(name, 1);
    return !bytes.isEmpty() && bytes[0] != 0;
}

QDateTime TStreamStorage::ReadDateTime(const QString& name) const
{
    const QByteArray bytes = small(name, 8);
    if (bytes.isEmpty())
        return {};
    const std::uint64_t raw = qFromLittleEndian<std::uint64_t>(bytes.constData());
    double days;
    std::memcpy(&days, &raw, sizeof days);
    return daysToDateTime(days);
}

namespace {

// A read-only view of one stored value.
class ValueDevice final : public QIODevice {
public:
    // Holds its own copy of the record, which keeps the bytes or the spill file alive, so the
    // device may outlive the store.
    explicit ValueDevice(StoredValue value) : m_value(std::move(value))
    {
        // Unbuffered: a buffer of the device's own, per attachment, would
        // cost more than the attachment's record.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_value.size; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_value.size - pos());
        if (n <= 0)
            return 0;
        // QIODevice reports failure by return value, so the exception becomes -1 and an error
        // text, which WriteStream turns back into an EStorageError when it copies from this
        // device.
        try {
            TStreamStorage::readValue(m_value, pos(), data, n);
        } catch (const std::exception& e) {
            setErrorString(QString::fromStdString(e.what()));
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    StoredValue m_value;
};

}  // namespace

std::unique_ptr<QIODevice> TStreamStorage::ReadStream(const QString& name) const
{
    const StoredValue* v = find(name);
    return std::make_unique<ValueDevice>(v ? *v : StoredValue{});
}

}  // namespace ipc
