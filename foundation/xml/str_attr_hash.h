#pragma once
// The attributes of one XML element, in insertion order (the order in which
// they are written). Names compare without regard to case; the first match wins.

#include <QString>

#include <vector>

namespace foundation {

struct TAttrRec {
    QString Name;
    QString Value;
};

class TStrAttrHash {
public:
    int Count() const { return static_cast<int>(m_items.size()); }

    // Appends without looking for an existing name.
    void Add(const QString& name, const QString& value) { m_items.push_back({name, value}); }
    // Replaces the value of the first entry with that name, or appends.
    void Put(const QString& name, const QString& value);
    // The value, or empty text when the name is missing.
    QString Get(const QString& name) const;
    TAttrRec* GetAttr(const QString& name);
    const TAttrRec* GetAttr(const QString& name) const;
    // REQUIRES: 0 <= index < Count().
    TAttrRec& GetItem(int index) { return m_items.at(static_cast<std::size_t>(index)); }
    const TAttrRec& GetItem(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    void Clear() { m_items.clear(); }
    void Assign(const TStrAttrHash& other) { m_items = other.m_items; }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TAttrRec> m_items;
};

}  // namespace foundation
