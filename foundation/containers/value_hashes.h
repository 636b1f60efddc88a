#pragma once
// String-keyed maps to plain values and a set of strings, in insertion order:
//   TWideStringIntegerHash  UTF-16 key -> 64-bit integer, without regard to case
//   TStringStringHash       8-bit key -> 8-bit text, case-insensitive or exact
//   TWideStringHash         set of UTF-16 texts, without regard to case
// Key rules: foundation/containers/hash_keys.h. Adding a key that is present
// changes nothing. Positions: foundation/containers/ordered_hash.h.

#include "foundation/containers/hash_keys.h"
#include "foundation/containers/ordered_hash.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace foundation {

class TWideStringIntegerHash {
public:
    TWideStringIntegerHash() : m_table(&detail::foldWide) {}

    // False (and no change) when the key is present.
    bool Add(const QString& key, qint64 value) { return m_table.insert(key, value); }
    // 0 when absent.
    qint64 Get(const QString& key) const;
    bool Exists(const QString& key) const { return m_table.contains(key); }
    // Sets the key's value, adding the key when absent.
    void Update(const QString& key, qint64 value);
    // Get + 1 stored back: an absent key becomes 1.
    void Inc(const QString& key) { Update(key, Get(key) + 1); }
    void Delete(const QString& key);
    void Clear() { m_table.clear(); }

    qsizetype Count() const { return m_table.count(); }
    // By position; throw EListError for a position outside the table.
    QString GetKey(qsizetype index) const { return m_table.at(index).key; }
    qint64 GetNumber(qsizetype index) const { return m_table.at(index).value; }
    bool IsDeleted(qsizetype index) const;

private:
    OrderedHash<QString, QString, qint64> m_table;
};

class TStringStringHash {
public:
    explicit TStringStringHash(bool CaseInsensitive = false)
        : m_table(CaseInsensitive ? &detail::foldAnsi : &detail::exactAnsi)
    {
    }

    // False (and no change) when the key is present.
    bool Add(const QByteArray& key, const QByteArray& value) { return m_table.insert(key, value); }
    // The value; empty when absent.
    QByteArray Get(const QByteArray& key) const;
    // Whether the key is present; `value` is its value or empty.
    bool Get(const QByteArray& key, QByteArray& value) const;
    // Replaces the key's value or adds the key.
    void SetValue(const QByteArray& key, const QByteArray& value);
    bool Exists(const QByteArray& key) const { return m_table.contains(key); }
    void Clear() { m_table.clear(); }

    qsizetype Count() const { return m_table.count(); }
    // By position; throw EListError for a position outside the table.
    QByteArray GetKey(qsizetype index) const { return m_table.at(index).key; }
    QByteArray GetValue(qsizetype index) const { return m_table.at(index).value; }

private:
    OrderedHash<QByteArray, QByteArray, QByteArray> m_table;
};

class TWideStringHash {
public:
    TWideStringHash() : m_table(&detail::foldWide) {}

    // The stored key, or nullptr when an equal key was present. The pointer
    // stays valid until the set is next changed.
    const QString* Add(const QString& key);
    bool Exists(const QString& key) const { return m_table.contains(key); }
    // The stored key equal to `key`, nullptr when absent; valid until the
    // set is next changed.
    const QString* KeyPointer(const QString& key) const;
    void Remove(const QString& key);
    void Clear() { m_table.clear(); }

    qsizetype Count() const { return m_table.count(); }
    // By position; throws EListError for a position outside the table.
    QString GetString(qsizetype index) const { return m_table.at(index).key; }

    // Add every text, ignoring those present.
    void LoadArray(const QStringList& texts);
    void LoadStrings(const QStringList& lines);
    // Adds the extensions of a mask list such as "pst;.ost": parts split at
    // ";" (quoted parts as in SplitDelimitedText; blanks are not separators),
    // empty parts skipped, "." put in front of a part that lacks it. So a
    // file's extension with its dot can be looked up directly.
    void LoadFileMask(const QString& fileMask);

private:
    struct Nothing {};
    OrderedHash<QString, QString, Nothing> m_table;
};

}  // namespace foundation
