/*
 * Implements lookups, updates and removals for three string-keyed tables as thin calls into an
 * ordered hash. A lookup yields a pointer to the stored value or null, and the getters turn null
 * into 0 or an empty array. Setters write through that pointer, so an existing entry is updated in
 * place.
 */
#include "foundation/containers/value_hashes.h"

#include "foundation/strings/delimited_text.h"

namespace foundation {

qint64 TWideStringIntegerHash::Get(const QString& key) const
{
    // A stored 0 and an absent key give the same answer; Exists tells them apart.
    const qint64* value = m_table.find(key);
    return value ? *value : 0;
}

void TWideStringIntegerHash::Update(const QString& key, qint64 value)
{
    if (qint64* old = m_table.find(key))
        *old = value;
    else
        m_table.insert(key, value);
}

void TWideStringIntegerHash::Delete(const QString& key)
{
    m_table.take(key);
}

bool TWideStringIntegerHash::IsDeleted(qsizetype index) const
{
    (void)m_table.at(index);
    // The lookup above is made for its range check: a position outside the table throws, and every
    // valid one answers false.
    return false;
}

QByteArray TStringStringHash::Get(const QByteArray& key) const
{
    const QByteArray* value = m_table.find(key);
    return value ? *value : QByteArray();
}

bool TStringStringHash::Get(const QByteArray& key, QByteArray& value) const
{
    const QByteArray* found = m_table.find(key);
    value = found ? *found : QByteArray();
    return found != nullptr;
}

void TStringStringHash::SetValue(const QByteArray& key, const QByteArray& value)
{
    if (QByteArray* old = m_table.find(key))
        *old = value;
    else
        m_table.insert(key, value);
}

const QString* TWideStringHash::Add(const QString& key)
{
    if (!m_table.insert(key, Nothing{}))
        return nullptr;
    return &m_table.findEntry(key)->key;
}

const QString* TWideStringHash::KeyPointer(const QString& key) const
{
    const auto* entry = m_table.findEntry(key);
    return entry ? &entry->key : nullptr;
}

void TWideStringHash::Remove(const QString& key)
{
    m_table.take(key);
}

void TWideStringHash::LoadArray(const QStringList& texts)
{
    for (const QString& text : texts)
        m_table.insert(text, Nothing{});
}

void TWideStringHash::LoadStrings(const QStringList& lines)
{
    LoadArray(lines);
}

void TWideStringHash::LoadFileMask(const QString& fileMask)
{
    for (const QString& part : SplitDelimitedText(fileMask, QLatin1Char(';'))) {
        if (part.isEmpty())
            continue;
        // "pst;.ost" becomes ".pst" and ".ost", the dotted form in which file extensions are
        // looked up.
        m_table.insert(part.startsWith(QLatin1Char('.')) ? part : QLatin1Char('.') + part, Nothing{});
    }
}

}  // namespace foundation
