/*
 * Keeps settings in a tree of keys, with one current key that reads and writes work on. OpenKey or
 * SetBookmark must choose that key first: writing without one throws, reading gives an empty
 * string. Dump and Load turn the tree into text and back.
 */
#include "options/tests/memory_ini.h"

#include <QStringList>

#include <stdexcept>

MemoryIni::MemoryIni() : m_root(std::make_unique<Key>()) {}
MemoryIni::~MemoryIni() = default;

void MemoryIni::SetBookmark(Bookmark bookmark)
{
    // A bookmark is the address of a tree node. Nodes are not removed while the store lives, so it
    // stays valid that long, but only for this store.
    m_current = static_cast<const Key*>(bookmark);
}

bool MemoryIni::OpenKey(const QString& path, bool create)
{
    // A leading backslash means below the current key: with A open, "\B" opens A\B while "B" opens
    // B at the root. With no current key both start at the root.
    Key* key = path.startsWith(u'\\') && m_current ? const_cast<Key*>(m_current) : m_root.get();
    for (const QString& part : path.split(u'\\', Qt::SkipEmptyParts)) {
        Key* next = nullptr;
        for (auto& child : key->children) {
            if (child->name.compare(part, Qt::CaseInsensitive) == 0) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            // Returns before m_current is touched, so a failed open keeps the former key.
            if (!create)
                return false;
            key->children.push_back(std::make_unique<Key>());
            next = key->children.back().get();
            next->name = part;
            next->parent = key;
        }
        key = next;
    }
    m_current = key;
    return true;
}

void MemoryIni::WriteString(const QString& name, const QString& value)
{
    if (!m_current)
        throw std::runtime_error("Open key before writing");
    Key* key = const_cast<Key*>(m_current);
    for (auto& v : key->values) {
        // An existing value keeps its place and its first spelling; only the text changes.
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            v.second = value;
            return;
        }
    }
    key->values.append({name, value});
}

QString MemoryIni::ReadString(const QString& name) const
{
    if (!m_current)
        return QString();
    for (const auto& v : m_current->values) {
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return v.second;
    }
    return QString();
}

void MemoryIni::dump(const Key& key, const QString& path, QString& out)
{
    for (const auto& v : key.values)
        out += path + QStringLiteral(": ") + v.first + u'=' + v.second + u'\n';
    for (const auto& child : key.children)
        dump(*child, path.isEmpty() ? child->name : path + u'\\' + child->name, out);
}

QString MemoryIni::Dump() const
{
    QString out;
    dump(*m_root, QString(), out);
    return out;
}

void MemoryIni::Load(const QString& text)
{
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // In "A\B: x=1" the colon is at 3 and the equals sign at 6, giving key A\B, name x and
        // value 1. Later equals signs belong to the value.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        const qsizetype eq = line.indexOf(u'=', colon);
        OpenKey(line.left(colon), true);
        WriteString(line.mid(colon + 2, eq - colon - 2), line.mid(eq + 1));
    }
}
