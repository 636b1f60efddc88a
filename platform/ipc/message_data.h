#pragma once
// A request or reply on the import server's channel: an id text and a store
// of named values. No type is kept with a value; the reader knows which type
// each name has, as the two programs share one table of names.
//
// Values larger than a message's memory budget are kept in an unnamed
// temporary file that the system frees with the message, also when the
// process is killed; a message's memory therefore stays bounded whatever
// the size of its data.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ipc {

// A value kept on the side: a range of the message's spill file.
class SpillFile;

// [offset, offset + size) of the bytes in memory, or of the spill file.
struct StoredValue {
    QByteArray bytes;                  // in memory, when spill is null
    std::shared_ptr<SpillFile> spill;  // else the file
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

// [offset, offset + size) of a stored value, sharing its bytes; the range
// must lie within the value.
StoredValue subValue(const StoredValue& value, std::int64_t offset, std::int64_t size);

// Raised for a name written twice, and for a value that cannot be stored.
class EStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStreamStorage {
public:
    // Values above this many bytes in all go to the spill file.
    static constexpr std::int64_t kDefaultMemoryBudget = 4 << 20;

    explicit TStreamStorage(std::int64_t memoryBudget = kDefaultMemoryBudget) : m_budget(memoryBudget) {}

    // An empty text or stream writes no entry; a name given twice raises
    // "Value with name "<name>" already exists".
    void WriteString(const QString& name, const QString& value);
    void WriteUTF8String(const QString& name, const QByteArray& value);
    void WriteCardinal(const QString& name, std::uint32_t value);
    void WriteBoolean(const QString& name, bool value);
    // Days since 1899-12-30 with the time as the fraction, in UTC; an invalid
    // time writes no entry.
    void WriteDateTime(const QString& name, const QDateTime& value);
    void WriteStream(const QString& name, const QByteArray& value);
    // Reads device to its end; raises when a read fails, so a value is never
    // sent cut short.
    void WriteStream(const QString& name, QIODevice& device);

    // Missing names read as empty, 0, false or an invalid time. A value of
    // the wrong size for its type reads as missing.
    bool Exists(const QString& name) const { return m_index.contains(name); }
    QString ReadString(const QString& name) const;
    QByteArray ReadUTF8String(const QString& name) const;
    std::uint32_t ReadCardinal(const QString& name) const;
    bool ReadBoolean(const QString& name) const;
    QDateTime ReadDateTime(const QString& name) const;
    // A reader over the value, positioned at its start (empty when missing).
    std::unique_ptr<QIODevice> ReadStream(const QString& name) const;
    // The value as it is stored; null when missing.
    const StoredValue* Value(const QString& name) const { return find(name); }
    // Adds a value stored already (a part of another message's value).
    void WriteStored(const QString& name, StoredValue value);
    // What the message takes in memory: its names, its entries and the
    // values it keeps there (those it shares with another message too).
    std::int64_t MemoryUse() const;

    struct Entry {
        QString name;
        StoredValue value;
    };
    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t Count() const { return m_entries.size(); }

    // Adds a raw entry, reading `size` bytes from `source` (the wire reader).
    // `source` returns false when it cannot deliver them.
    using ByteSource = bool (*)(void* context, char* buffer, std::int64_t size);
    void addRaw(const QString& name, std::int64_t size, ByteSource source, void* context);
    // Copies [offset, offset+size) of a value into buffer.
    static void readValue(const StoredValue& value, std::int64_t offset, char* buffer, std::int64_t size);

private:
    friend class TValueWriter;
    void add(const QString& name, StoredValue value);
    const StoredValue* find(const QString& name) const;
    QByteArray small(const QString& name, std::int64_t expected) const;
    std::shared_ptr<SpillFile> spillFile();

    std::int64_t m_budget;
    std::int64_t m_inMemory = 0;
    std::vector<Entry> m_entries;
    QHash<QString, std::size_t> m_index;
    std::shared_ptr<SpillFile> m_spill;
};

// One value written in pieces (a list of records), kept as WriteStream keeps
// a value: in memory within the message's budget, beyond it in the spill
// file. Nothing is added until finish().
class TValueWriter {
public:
    TValueWriter(TStreamStorage& storage, QString name);
    void append(const char* data, std::int64_t size);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Copies a stored value, of this message or another.
    void append(const StoredValue& value);
    std::int64_t size() const { return m_value.size; }
    // Adds the value; an empty one writes no entry.
    void finish();

private:
    TStreamStorage& m_storage;
    QString m_name;
    StoredValue m_value;
};

struct TMessageData {
    QString ID;
    TStreamStorage Data;
};

// QDateTime <-> the wire's day count.
double dateTimeToDays(const QDateTime& time);
QDateTime daysToDateTime(double days);

}  // namespace ipc
