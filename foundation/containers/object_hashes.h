#pragma once
// String-keyed maps to objects, in insertion order:
//   TStringObjectHash<T>      8-bit keys, always without regard to case
//   TWideStringObjectHash<T>  UTF-16 keys, exact or without regard to case
// Key rules: foundation/containers/hash_keys.h. Adding a key that is present
// changes nothing. A map created owning its objects deletes them when their
// entry is replaced, deleted or cleared and when the map is destroyed.
// Positions: foundation/containers/ordered_hash.h. Not thread-safe.

#include "foundation/containers/hash_keys.h"
#include "foundation/containers/ordered_hash.h"

#include <QByteArray>
#include <QString>

namespace foundation {

namespace detail {

// The part both object maps share; Key is QByteArray or QString.
template <class Key, class T>
class ObjectHash {
public:
    ObjectHash(const ObjectHash&) = delete;
    ObjectHash& operator=(const ObjectHash&) = delete;
    ~ObjectHash() { Clear(); }

    bool OwnsObjects() const { return m_ownObjects; }

    // Stores `value` unless the key is present: then returns false and
    // `value` is neither stored nor deleted (the caller still owns it).
    bool Add(const Key& key, T* value) { return m_table.insert(key, value); }
    // The object of the key, nullptr when absent.
    T* Get(const Key& key) const
    {
        T* const* value = m_table.find(key);
        return value ? *value : nullptr;
    }
    bool Exists(const Key& key) const { return m_table.contains(key); }

    // Removes the entry (deleting an owned object); nothing for a missing key.
    void Delete(const Key& key)
    {
        if (auto entry = m_table.take(key))
            dispose(entry->value);
    }
    // Throws EListError for a position outside the table.
    void Delete(qsizetype index) { dispose(m_table.takeAt(index).value); }

    void Clear()
    {
        m_table.forEach([this](const auto& entry) { dispose(entry.value); });
        m_table.clear();
    }
    // Deletes every stored object, owned or not, and empties the map.
    void DestroyObjects()
    {
        m_table.forEach([](const auto& entry) { delete entry.value; });
        m_table.clear();
    }

    qsizetype Count() const { return m_table.count(); }
    // By position; throw EListError for a position outside the table.
    Key GetKey(qsizetype index) const { return m_table.at(index).key; }
    T* GetObject(qsizetype index) const { return m_table.at(index).value; }
    // Entries are packed at once, so a valid position is never deleted.
    bool IsDeleted(qsizetype index) const
    {
        (void)m_table.at(index);
        return false;
    }

protected:
    ObjectHash(bool ownObjects, typename OrderedHash<Key, Key, T*>::Fold fold) : m_ownObjects(ownObjects), m_table(fold)
    {
    }

    // Replaces the key's object (deleting the old one when owned) or adds it.
    void update(const Key& key, T* value)
    {
        if (T** old = m_table.find(key)) {
            if (*old != value)
                dispose(*old);
            *old = value;
        } else {
            m_table.insert(key, value);
        }
    }

private:
    void dispose(T* value)
    {
        if (m_ownObjects)
            delete value;
    }

    bool m_ownObjects;
    OrderedHash<Key, Key, T*> m_table;
};

}  // namespace detail

// 8-bit keys compared without regard to case (Windows-1252 table). The UTF-16
// overloads convert the key to the 8-bit code page (UTF-8) first.
template <class T>
class TStringObjectHash : public detail::ObjectHash<QByteArray, T> {
    using Base = detail::ObjectHash<QByteArray, T>;

public:
    explicit TStringObjectHash(bool AOwnObjects = false) : Base(AOwnObjects, &detail::foldAnsi) {}

    using Base::Add;
    using Base::Delete;
    using Base::Exists;
    using Base::Get;
    bool Add(const QString& key, T* value) { return Base::Add(ansiKey(key), value); }
    bool Add(const char* key, T* value) { return Base::Add(QByteArray(key), value); }
    T* Get(const QString& key) const { return Base::Get(ansiKey(key)); }
    T* Get(const char* key) const { return Base::Get(QByteArray(key)); }
    bool Exists(const QString& key) const { return Base::Exists(ansiKey(key)); }
    bool Exists(const char* key) const { return Base::Exists(QByteArray(key)); }

    // The key's object is replaced (the old one deleted when owned) or added.
    void Update(const QByteArray& key, T* value) { Base::update(key, value); }
    void Update(const QString& key, T* value) { Base::update(ansiKey(key), value); }
    void Update(const char* key, T* value) { Base::update(QByteArray(key), value); }
};

// UTF-16 keys, exact when created case-sensitive, else compared by simple
// case folding.
template <class T>
class TWideStringObjectHash : public detail::ObjectHash<QString, T> {
    using Base = detail::ObjectHash<QString, T>;

public:
    explicit TWideStringObjectHash(bool AOwnObjects = false, bool ACaseSensitive = false)
        : Base(AOwnObjects, ACaseSensitive ? &detail::exactWide : &detail::foldWide)
    {
    }
};

}  // namespace foundation
