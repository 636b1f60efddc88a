#pragma once
// The table under the typed hash wrappers: entries in insertion order,
// reachable by key (through a fold that decides which keys are equal) and by
// position. Positions 0..count()-1 always address the live entries in
// insertion order: a removal packs the table as far as anyone can see.
//
// Lookups and removals by key are O(1). The packing itself is deferred: a
// removed entry leaves a gap that the next access by position (or enough
// gaps) closes in one O(n) pass, so removing many keys in a row stays linear.

#include "foundation/core/error.h"

#include <QHash>

#include <optional>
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

    qsizetype count() const { return m_live; }
    bool contains(const Key& key) const { return m_slotOf.contains(m_fold(key)); }

    // The position of the key, -1 when absent.
    qsizetype indexOf(const Key& key) const
    {
        pack();
        return m_slotOf.value(m_fold(key), -1);
    }

    // Appends the entry unless the key is present; false (and nothing
    // changed) when it is.
    bool insert(const Key& key, Value value)
    {
        const Folded folded = m_fold(key);
        if (m_slotOf.contains(folded))
            return false;
        m_slotOf.insert(folded, static_cast<qsizetype>(m_slots.size()));
        m_slots.push_back(Entry{key, std::move(value)});
        ++m_live;
        return true;
    }

    // The key's entry, nullptr when absent; valid until the table changes.
    Entry* findEntry(const Key& key)
    {
        const auto it = m_slotOf.constFind(m_fold(key));
        return it == m_slotOf.cend() ? nullptr : &*m_slots[static_cast<std::size_t>(*it)];
    }
    const Entry* findEntry(const Key& key) const { return const_cast<OrderedHash*>(this)->findEntry(key); }
    Value* find(const Key& key)
    {
        Entry* entry = findEntry(key);
        return entry ? &entry->value : nullptr;
    }
    const Value* find(const Key& key) const { return const_cast<OrderedHash*>(this)->find(key); }

    // Throws EListError for a position outside the table.
    Entry& at(qsizetype i)
    {
        if (i < 0 || i >= m_live)
            throw EListError(i);
        pack();
        return *m_slots[static_cast<std::size_t>(i)];
    }
    const Entry& at(qsizetype i) const { return const_cast<OrderedHash*>(this)->at(i); }

    // Takes the key's entry out; nullopt when absent.
    std::optional<Entry> take(const Key& key)
    {
        const auto it = m_slotOf.find(m_fold(key));
        if (it == m_slotOf.end())
            return std::nullopt;
        const std::size_t slot = static_cast<std::size_t>(*it);
        m_slotOf.erase(it);
        std::optional<Entry> entry = std::move(m_slots[slot]);
        m_slots[slot].reset();
        --m_live;
        // Bound the gaps so that memory follows the live entries.
        if (m_slots.size() > 2 * static_cast<std::size_t>(m_live) + 16)
            pack();
        return entry;
    }
    // Takes the entry at a position out; throws EListError when out of range.
    Entry takeAt(qsizetype i)
    {
        const Key key = at(i).key;
        return *take(key);
    }

    void clear()
    {
        m_slots.clear();
        m_slotOf.clear();
        m_live = 0;
    }

    // Calls f(entry) for every live entry in order.
    template <class F>
    void forEach(F f) const
    {
        for (const std::optional<Entry>& slot : m_slots) {
            if (slot)
                f(*slot);
        }
    }

private:
    // Closes the gaps; the positions in m_slotOf become the live positions.
    void pack() const
    {
        if (static_cast<qsizetype>(m_slots.size()) == m_live)
            return;
        std::size_t out = 0;
        for (std::size_t in = 0; in < m_slots.size(); ++in) {
            if (!m_slots[in])
                continue;
            if (in != out) {
                m_slots[out] = std::move(m_slots[in]);
                m_slots[in].reset();
                m_slotOf[m_fold(m_slots[out]->key)] = static_cast<qsizetype>(out);
            }
            ++out;
        }
        m_slots.resize(out);
    }

    Fold m_fold;
    // Packing changes no observable state, so it may run on a const table.
    mutable std::vector<std::optional<Entry>> m_slots;  // insertion order; empty = removed
    mutable QHash<Folded, qsizetype> m_slotOf;          // folded key -> slot
    qsizetype m_live = 0;
};

}  // namespace foundation
