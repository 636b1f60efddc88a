#pragma once
// THash<K, V>: a typed map in insertion order with 32-bit integer, UTF-16 or
// 8-bit keys. UTF-16 and 8-bit keys compare without regard to case (rules in
// foundation/containers/hash_keys.h), integers by value. Adding a key that is
// present keeps its value; Put replaces. Values are held by value, so a
// shared_ptr or std::function value is released when its entry goes.
// Removing packs the table at once (positions stay 0..Count()-1).

#include "foundation/containers/object_hashes.h"
#include "foundation/containers/ordered_hash.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace foundation {

template <class K>
struct THashKey;

template <>
struct THashKey<std::int32_t> {
    using Folded = std::int64_t;  // widened with its sign, as the table stores it
    static Folded fold(const std::int32_t& key) { return key; }
};

template <>
struct THashKey<QString> {
    using Folded = QString;
    static Folded fold(const QString& key) { return foldWideKey(key); }
};

template <>
struct THashKey<QByteArray> {
    using Folded = QByteArray;
    static Folded fold(const QByteArray& key) { return foldAnsiKey(key); }
};

template <class K, class V>
class THash {
public:
    // The flag is accepted for the callers' sake; values are always held by value.
    explicit THash(bool OwnObjects = false) : m_table(&THashKey<K>::fold) { (void)OwnObjects; }

    // False (and no change) when the key is present.
    bool Add(const K& key, V value) { return m_table.insert(key, std::move(value)); }
    // The key's value, or V's default (0, empty, nullptr) when absent.
    V Get(const K& key) const
    {
        const V* value = m_table.find(key);
        return value ? *value : V{};
    }
    // Whether the key is present; `value` is its value or V's default.
    bool Get(const K& key, V& value) const
    {
        const V* found = m_table.find(key);
        value = found ? *found : V{};
        return found != nullptr;
    }
    // Replaces the key's value or adds the key.
    void Put(const K& key, V value)
    {
        if (V* old = m_table.find(key))
            *old = std::move(value);
        else
            m_table.insert(key, std::move(value));
    }
    bool Exists(const K& key) const { return m_table.contains(key); }
    void Remove(const K& key) { m_table.take(key); }
    void Clear() { m_table.clear(); }

    qsizetype Count() const { return m_table.count(); }
    // By position; throw EListError for a position outside the table.
    K GetKey(qsizetype index) const { return m_table.at(index).key; }
    V GetValue(qsizetype index) const { return m_table.at(index).value; }

private:
    OrderedHash<K, typename THashKey<K>::Folded, V> m_table;
};

}  // namespace foundation
