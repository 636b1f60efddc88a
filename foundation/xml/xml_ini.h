#pragma once
// The settings store: an ini-file or registry-like view of an XML tree. Keys
// are elements addressed by "\"-separated paths (a leading "\" means below
// the current key, otherwise from the root; empty parts are ignored; names
// compare without regard to case) and values are the attributes of the
// current key. The root is a container whose children are the top-level keys.
//
// Every operation returns a status and never lets an exception pass; results
// come through out parameters. A store is used from one thread.

#include "foundation/core/error.h"
#include "foundation/xml/xml_node_interfaces.h"
#include "foundation/xml/xml_node_ref.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace foundation {

// Success, or the generic failure E_UNEXPECTED with the reason.
class [[nodiscard]] IniStatus {
public:
    static constexpr std::uint32_t kUnexpected = 0x8000FFFF;  // E_UNEXPECTED

    static IniStatus success() { return IniStatus(true, {}); }
    static IniStatus failure(const QString& reason) { return IniStatus(false, reason); }
    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    std::uint32_t hresult() const { return m_ok ? 0 : kUnexpected; }
    const QString& message() const { return m_message; }

private:
    IniStatus(bool ok, QString message) : m_ok(ok), m_message(std::move(message)) {}
    bool m_ok;
    QString m_message;
};

// For a caller that has no status to pass on: a failure becomes an Error with its reason.
inline void throwIfFailed(const IniStatus& status)
{
    if (!status)
        throw Error(status.message());
}

// Raised inside the store when a value operation has no key to work on; the
// caller only sees the failure status (with this message).
class IniException : public Error {
public:
    IniException() : Error(QStringLiteral("Open key before writing")) {}
};

// A saved current key; it stays valid as long as its element exists.
using TXMLIniBookmark = TxmlNodeRef;

class IXMLIni {
public:
    virtual ~IXMLIni() = default;

    // Flushes the old binding, then, for a new name, reads that file's tree.
    virtual IniStatus SetFileName(const QString& fileName) = 0;
    virtual IniStatus GetFileName(QString& fileName) const = 0;
    virtual IniStatus GetReadOnly(bool& readOnly) const = 0;
    virtual IniStatus SetKeyNode(const IXMLNodePtr& key) = 0;
    virtual IniStatus GetKeyNode(IXMLNodePtr& key) const = 0;
    virtual IniStatus GetCurrent(IXMLNodePtr& key) const = 0;
    virtual IniStatus GetRoot(IXMLNodePtr& root) const = 0;
    // The viewed element becomes the root; ownership does not change.
    virtual IniStatus SetRoot(const IXMLNodePtr& root) = 0;
    virtual IniStatus SetReadOnly(bool readOnly) = 0;
    virtual IniStatus GetBookmark(TXMLIniBookmark& bookmark) const = 0;
    virtual IniStatus SetBookmark(const TXMLIniBookmark& bookmark) = 0;
    // Removes all values and child keys of the current key.
    virtual IniStatus SectionClear() = 0;
    // Removes the current key; afterwards no key is open.
    virtual IniStatus SectionDelete() = 0;
    // The number of values of the current key.
    virtual IniStatus SectionCount(int& count) const = 0;
    // Writes the tree to the bound file (atomically) or stream; `written`
    // tells whether anything was written.
    virtual IniStatus Flush(bool& written) = 0;
    virtual IniStatus Reload() = 0;
    virtual IniStatus Check(bool& valid) const = 0;
    virtual IniStatus AddItem() = 0;
    virtual IniStatus MergeFileName() = 0;
    // Opens the existing key at the path; when a part is missing, `found` is
    // false and the last key found stays current.
    virtual IniStatus FindKey(const QString& path, bool& found) = 0;
    // Opens (or with `create` makes) the key at the path; for the last part
    // only children after position `index` count (-1: all). When a part is
    // missing and not created, no key is open and `opened` is false.
    virtual IniStatus OpenKey(const QString& path, bool create, int index, bool& opened) = 0;
    IniStatus OpenKey(const QString& path, bool create, bool& opened) { return OpenKey(path, create, -1, opened); }
    // The last part must also match the selector (name=value lines).
    virtual IniStatus OpenKey(const QString& path, const QString& selector, bool create, bool& opened) = 0;
    // The source key takes the destination's name in its own place, and an
    // empty key of the source's name follows it; the result is that key.
    virtual IniStatus MoveKey(const QString& source, const QString& destination, IXMLNodePtr& key) = 0;
    virtual IniStatus WriteString(const QString& name, const QString& value) = 0;
    virtual IniStatus ReadString(const QString& name, const QString& defaultValue, QString& value) const = 0;
    virtual IniStatus WriteInteger(const QString& name, qint32 value) = 0;
    virtual IniStatus ReadInteger(const QString& name, qint32 defaultValue, qint32& value) const = 0;
    virtual IniStatus WriteBool(const QString& name, bool value) = 0;
    virtual IniStatus ReadBool(const QString& name, bool defaultValue, bool& value) const = 0;
    // Written "[Left,Top,Right,Bottom]" with the edges of the rectangle
    // (Right = left + width, Bottom = top + height).
    virtual IniStatus ReadRect(const QString& name, const QRect& defaultValue, QRect& value) const = 0;
    virtual IniStatus WriteRect(const QString& name, const QRect& value) = 0;
    virtual IniStatus ReadPoint(const QString& name, const QPoint& defaultValue, QPoint& value) const = 0;
    virtual IniStatus WritePoint(const QString& name, const QPoint& value) = 0;
    // The lines of `text` as Item children of the child `name` (the key itself
    // for an empty name); count <= 0 writes every line.
    virtual IniStatus WriteList(const QString& name, const QString& text, int count) = 0;
    virtual IniStatus ReadList(const QString& name, QString& text) const = 0;
    virtual IniStatus ReadOrdValue(const QString& name, const QString& names, quint32 defaultValue,
                                   quint32& value) const = 0;
    virtual IniStatus WriteOrdValues(const QString& name, const QString& names, quint32 value) = 0;
    virtual IniStatus Sort() = 0;
};

using IXMLIniPtr = std::shared_ptr<IXMLIni>;

}  // namespace foundation
