#pragma once
// The table under the typed hash wrappers: entries in insertion order,
// reachable by key (through a fold that decides which keys are equal) and by
// position. Removing an entry packs the table at once, so positions
// 0..count()-1 always address the live entries in insertion order.
// Lookups are O(1); a removal is O(n).

#include "foundation/core/error.h"

#include <QHash>

#include <utility>
#include <vector>

namespace foundation {

template <class Key, class Folded, class Value>
class OrderedHash {
public:
    using Fold = Folded (*)(const Key&);
    struct Entry {
        Key key;
        Value value;
    };

    explicit OrderedHash(Fold fold) : m_fold(fold) {}

    qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }

    // The position of the key, -1 when absent.
    qsizetype indexOf(const Key& key) const { return m_positions.value(m_fold(key), -1); }

    // Appends the entry unless the key is present; false (and nothing
    // changed) when it is.
    bool insert(const Key& key, Value value)
    {
        const Folded folded = m_fold(key);
        if (m_positions.contains(folded))
            return false;
        m_positions.insert(folded, count());
        m_entries.push_back(Entry{key, std::move(value)});
        return true;
    }

    Value* find(const Key& key)
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? nullptr : &m_entries[static_cast<std::size_t>(i)].value;
    }
    const Value* find(const Key& key) const { return const_cast<OrderedHash*>(this)->find(key); }

    // Throws EListError for a position outside the table.
    Entry& at(qsizetype i)
    {
        if (i < 0 || i >= count())
            throw EListError(i);
        return m_entries[static_cast<std::size_t>(i)];
    }
    const Entry& at(qsizetype i) const { return const_cast<OrderedHash*>(this)->at(i); }

    // Takes the entry out and returns it; throws EListError when out of range.
    Entry takeAt(qsizetype i)
    {
        Entry entry = std::move(at(i));
        m_positions.remove(m_fold(entry.key));
        m_entries.erase(m_entries.begin() + i);
        for (auto it = m_positions.begin(); it != m_positions.end(); ++it) {
            if (it.value() > i)
                --it.value();
        }
        return entry;
    }

    void clear()
    {
        m_entries.clear();
        m_positions.clear();
    }

    typename std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    Fold m_fold;
    std::vector<Entry> m_entries;
    QHash<Folded, qsizetype> m_positions;
};

}  // namespace foundation
