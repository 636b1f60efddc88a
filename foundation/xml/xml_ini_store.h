#pragma once
// TXMLIni, the XML settings store behind IXMLIni.
//
// Ownership: the tree read from a file or stream (or made empty) is shared by
// the store and every second view made from it, so no view can outlive it. A
// store over a caller's node only borrows it; once that node is freed the store
// fails cleanly. Keys, the root and bookmarks are weak references.
//
// Saving replaces the file atomically. A file that was read damaged (the reader
// stopped early or elements were left open) is copied to "<name>.bak" before
// the first save overwrites it; both events are logged (category
// "tarvel.settings").

#include "foundation/xml/xml_ini.h"
#include "foundation/xml/xml_node.h"

#include <QPointer>

class QIODevice;

namespace foundation {

class TXMLIni : public IXMLIni {
public:
    // Bound to the file, whose tree is read when it exists (else an empty root
    // named "Root"); the root is the current key. An empty name binds nothing
    // and leaves the store without a tree. Throws Error when the file exists
    // but cannot be read.
    static IXMLIniPtr Create(const QString& fileName);
    // Reads the stream from its current position and flushes back to it; the
    // stream is borrowed (a stream freed before the flush is not written).
    static IXMLIniPtr CreateFromStream(QIODevice& stream);
    // A new nameless root, which is the current key; Flush writes nothing.
    static IXMLIniPtr Create();
    // Over a caller's tree; no key is open until one is opened.
    static IXMLIniPtr CreateOverNode(TxmlNode& root);
    // A second view of another store's tree: its root, current key and file.
    static IXMLIniPtr Create(const IXMLIniPtr& other);

    TXMLIni() = default;
    TXMLIni(const TXMLIni&) = delete;
    TXMLIni& operator=(const TXMLIni&) = delete;

    IniStatus SetFileName(const QString& fileName) override;
    IniStatus GetFileName(QString& fileName) const override;
    IniStatus GetReadOnly(bool& readOnly) const override;
    IniStatus SetKeyNode(const IXMLNodePtr& key) override;
    IniStatus GetKeyNode(IXMLNodePtr& key) const override;
    IniStatus GetCurrent(IXMLNodePtr& key) const override { return GetKeyNode(key); }
    IniStatus GetRoot(IXMLNodePtr& root) const override;
    IniStatus SetRoot(const IXMLNodePtr& root) override;
    IniStatus SetReadOnly(bool readOnly) override;
    IniStatus GetBookmark(TXMLIniBookmark& bookmark) const override;
    IniStatus SetBookmark(const TXMLIniBookmark& bookmark) override;
    IniStatus SectionClear() override;
    IniStatus SectionDelete() override;
    IniStatus SectionCount(int& count) const override;
    IniStatus Flush(bool& written) override;
    IniStatus Reload() override;
    IniStatus Check(bool& valid) const override;
    IniStatus AddItem() override;
    IniStatus MergeFileName() override;
    IniStatus FindKey(const QString& path, bool& found) override;
    using IXMLIni::OpenKey;
    IniStatus OpenKey(const QString& path, bool create, int index, bool& opened) override;
    IniStatus OpenKey(const QString& path, const QString& selector, bool create, bool& opened) override;
    IniStatus MoveKey(const QString& source, const QString& destination, IXMLNodePtr& key) override;
    IniStatus WriteString(const QString& name, const QString& value) override;
    IniStatus ReadString(const QString& name, const QString& defaultValue, QString& value) const override;
    IniStatus WriteInteger(const QString& name, qint32 value) override;
    IniStatus ReadInteger(const QString& name, qint32 defaultValue, qint32& value) const override;
    IniStatus WriteBool(const QString& name, bool value) override;
    IniStatus ReadBool(const QString& name, bool defaultValue, bool& value) const override;
    IniStatus ReadRect(const QString& name, const QRect& defaultValue, QRect& value) const override;
    IniStatus WriteRect(const QString& name, const QRect& value) override;
    IniStatus ReadPoint(const QString& name, const QPoint& defaultValue, QPoint& value) const override;
    IniStatus WritePoint(const QString& name, const QPoint& value) override;
    IniStatus WriteList(const QString& name, const QString& text, int count) override;
    IniStatus ReadList(const QString& name, QString& text) const override;
    IniStatus ReadOrdValue(const QString& name, const QString& names, quint32 defaultValue,
                           quint32& value) const override;
    IniStatus WriteOrdValues(const QString& name, const QString& names, quint32 value) override;
    IniStatus Sort() override { return IniStatus::success(); }

private:
    TxmlNode& root() const;
    // The current key for writing: raises IniException when no key is open
    // or the current key is the root.
    TxmlNode& writableKey() const;
    // The current key for reading; the root is allowed.
    TxmlNode& readableKey() const;
    void bindTree(std::unique_ptr<TxmlNode> tree, bool damaged);
    void loadFile();
    bool openPath(const QString& path, bool create, int index);
    void keepDamagedFile();

    QString m_fileName;
    TxmlNodeRef m_key;
    bool m_readOnly = false;
    QPointer<QIODevice> m_stream;
    std::shared_ptr<TxmlNode> m_tree;  // null for a store over a caller's node
    TxmlNodeRef m_root;
    bool m_damaged = false;  // the bound file read badly and has no backup yet
};

}  // namespace foundation
