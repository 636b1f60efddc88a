// Binding, keys and flushing of the settings store.

#include "foundation/xml/xml_ini_store.h"

#include "foundation/xml/atomic_write.h"
#include "foundation/xml/xml_ini_guard.h"
#include "foundation/xml/xml_node_wrap.h"
#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>
#include <QStringList>

namespace foundation {

// Flush and the file-loading code log here because neither passes such trouble to the caller: a
// damaged file still loads, and a save that throws still returns success.
Q_LOGGING_CATEGORY(lcSettings, "tarvel.settings")

IXMLIniPtr TXMLIni::Create(const QString& fileName)
{
    auto store = std::make_shared<TXMLIni>();
    // SetFileName reports trouble as a status, so it is turned back into an exception here; the
    // caller gets either a store that accepted the name or an Error.
    const IniStatus status = store->SetFileName(fileName);
    if (!status)
        throw Error(status.message());
    return store;
}

IXMLIniPtr TXMLIni::CreateFromStream(QIODevice& stream)
{
    auto store = std::make_shared<TXMLIni>();
    // m_fileName stays empty for such a store, so once the borrowed stream is gone Flush finds no
    // target and writes nothing.
    store->bindTree(LoadXMLStream(stream), false);
    store->m_stream = &stream;
    return store;
}

IXMLIniPtr TXMLIni::Create()
{
    auto store = std::make_shared<TXMLIni>();
    store->bindTree(std::make_unique<TxmlNode>(), false);
    return store;
}

IXMLIniPtr TXMLIni::CreateOverNode(TxmlNode& root)
{
    auto store = std::make_shared<TXMLIni>();
    // m_tree and m_key stay null. A path with a leading backslash therefore fails until a key is
    // opened, while a plain path starts at the root and works at once.
    store->m_root = root.Ref();
    return store;
}

IXMLIniPtr TXMLIni::Create(const IXMLIniPtr& other)
{
    const auto* source = dynamic_cast<const TXMLIni*>(other.get());
    if (!source)
        throw Error(QStringLiteral("A second view needs a settings store of this kind"));
    auto store = std::make_shared<TXMLIni>();
    // Sharing m_tree keeps the tree alive for both stores, but each then moves its own current
    // key. The stream is not carried over, so a view of a stream store has neither stream nor file
    // name and its Flush writes nothing.
    store->m_tree = source->m_tree;
    store->m_root = source->m_root;
    store->m_key = source->m_key;
    store->m_fileName = source->m_fileName;
    store->m_damaged = source->m_damaged;
    return store;
}

// Replacing m_tree gives up this store's share of the old tree. If no other view holds it, the old
// nodes are freed and bookmarks into them turn null; otherwise the other views go on working on
// the old tree. The current key becomes the new root, where writableKey refuses writes until a key
// below it is opened.
void TXMLIni::bindTree(std::unique_ptr<TxmlNode> tree, bool damaged)
{
    m_tree = std::move(tree);
    m_root = m_tree->Ref();
    m_key = m_root;
    m_damaged = damaged;
}

void TXMLIni::loadFile()
{
    // The tree is read into a local first, so an exception from the reader leaves the bound tree,
    // root and current key as they were.
    bool damaged = false;
    std::unique_ptr<TxmlNode> tree = LoadXMLFile(m_fileName, &damaged);
    if (damaged) {
        qCWarning(lcSettings).noquote() << QStringLiteral(
                                               "The settings file \"%1\" is damaged and was read only in part; it is "
                                               "kept as \"%1.bak\" when the settings are saved")
                                               .arg(m_fileName);
    }
    bindTree(std::move(tree), damaged);
}

TxmlNode& TXMLIni::root() const
{
    TxmlNode* node = m_root.get();
    if (!node)
        throw Error(QStringLiteral("The settings store has no tree"));
    return *node;
}

TxmlNode& TXMLIni::writableKey() const
{
    TxmlNode* key = m_key.get();
    // Weak references turn null when their node is freed, so a key deleted through another view
    // ends here as an exception, not as a dangling pointer.
    if (!key || key == m_root.get())
        throw IniException();
    return *key;
}

TxmlNode& TXMLIni::readableKey() const
{
    TxmlNode* key = m_key.get();
    if (!key)
        throw Error(QStringLiteral("No settings key is open"));
    return *key;
}

IniStatus TXMLIni::SetFileName(const QString& fileName)
{
    return guarded([&] {
        // Pending changes go to the old target before the name changes. Giving the current name
        // again thus amounts to a flush without a reload. A save that fails is logged by Flush and
        // does not stop the switch.
        if (!m_fileName.isEmpty() || m_stream) {
            bool written = false;
            (void)Flush(written);
        }
        if (fileName == m_fileName)
            return;
        // Flush prefers a stream to a file name, so the stream has to go or later saves would
        // still be written to it.
        m_stream = nullptr;
        m_fileName = fileName;
        loadFile();
    });
}

IniStatus TXMLIni::GetFileName(QString& fileName) const
{
    fileName = m_fileName;
    return IniStatus::success();
}

IniStatus TXMLIni::GetReadOnly(bool& readOnly) const
{
    readOnly = m_readOnly;
    return IniStatus::success();
}

IniStatus TXMLIni::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return IniStatus::success();
}

IniStatus TXMLIni::SetKeyNode(const IXMLNodePtr& key)
{
    // A null key closes the current key; reads and writes that need one then fail until another is
    // opened.
    return guarded([&] { m_key = key ? nativeNode(key)->Ref() : TxmlNodeRef(); });
}

IniStatus TXMLIni::GetKeyNode(IXMLNodePtr& key) const
{
    return guarded([&] { key = wrapNode(m_key.get()); });
}

IniStatus TXMLIni::GetRoot(IXMLNodePtr& rootView) const
{
    return guarded([&] { rootView = wrapNode(m_root.get()); });
}

IniStatus TXMLIni::SetRoot(const IXMLNodePtr& rootView)
{
    // Just the root reference changes: the current key and the owned tree stay. Plain paths start
    // from the new root, and Flush writes from it downwards.
    return guarded([&] { m_root = rootView ? nativeNode(rootView)->Ref() : TxmlNodeRef(); });
}

IniStatus TXMLIni::GetBookmark(TXMLIniBookmark& bookmark) const
{
    // A bookmark is a weak reference and does not keep its node alive. Restoring one whose node
    // has been freed succeeds but leaves no key open.
    bookmark = m_key;
    return IniStatus::success();
}

IniStatus TXMLIni::SetBookmark(const TXMLIniBookmark& bookmark)
{
    m_key = bookmark;
    return IniStatus::success();
}

IniStatus TXMLIni::SectionClear()
{
    return guarded([&] {
        TxmlNode& key = writableKey();
        // Attr is tested first because AttrStore would create an empty store on a key that has
        // none. The key itself stays in the tree and stays open.
        if (key.Attr())
            key.AttrStore().Clear();
        key.Clear();
    });
}

IniStatus TXMLIni::SectionDelete()
{
    return guarded([&] {
        // writableKey rejects the root, which matters here because Remove throws for a node
        // without a parent. Afterwards no key is open, not the parent.
        writableKey().Remove();
        m_key = {};
    });
}

IniStatus TXMLIni::SectionCount(int& count) const
{
    // Counts the attributes of the current key, not its child keys. It bypasses readableKey, so
    // having no open key gives 0 and success.
    const TxmlNode* key = m_key.get();
    const TStrAttrHash* attr = key ? key->Attr() : nullptr;
    count = attr ? attr->Count() : 0;
    return IniStatus::success();
}

void TXMLIni::keepDamagedFile()
{
    if (!m_damaged || !QFile::exists(m_fileName))
        return;
    const QString backup = m_fileName + QStringLiteral(".bak");
    // QFile::copy does not overwrite an existing file, so an older backup has to be removed first.
    QFile::remove(backup);
    if (!QFile::copy(m_fileName, backup))
        throw Error(QStringLiteral("Cannot keep the damaged settings file as \"%1\"").arg(backup));
    qCWarning(lcSettings).noquote()
        << QStringLiteral("The damaged settings file \"%1\" was kept as \"%2\"").arg(m_fileName, backup);
    // Cleared after the copy has succeeded. If the copy fails, the exception stops Flush before
    // the write, and the next Flush tries the backup again.
    m_damaged = false;
}

IniStatus TXMLIni::Flush(bool& written)
{
    written = false;
    // Callers learn the outcome from `written`, not from the status: a read-only store, a store
    // without a target and a failed save each return success with `written` false.
    if (m_readOnly)
        return IniStatus::success();
    try {
        if (m_stream) {
            root().SaveToStream(*m_stream);
            written = true;
        } else if (!m_fileName.isEmpty()) {
            // Never overwrite a file that read badly before a copy of it is safe.
            keepDamagedFile();
            // The whole text is built in memory before the file is touched, so an exception while
            // serializing leaves the old file as it was.
            writeFileAtomically(m_fileName, TxmlWriter::toBytes(root()));
            written = true;
        }
    } catch (const std::exception& e) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("The settings could not be saved: %1").arg(QString::fromUtf8(e.what()));
        written = false;
    }
    return IniStatus::success();
}

IniStatus TXMLIni::Reload()
{
    // Nothing is flushed first, so unsaved changes are dropped from this store, and the current
    // key goes back to the root.
    return guarded([&] {
        m_stream = nullptr;
        loadFile();
    });
}

IniStatus TXMLIni::Check(bool& valid) const
{
    valid = true;
    return IniStatus::success();
}

IniStatus TXMLIni::AddItem()
{
    return IniStatus::failure(QStringLiteral("not implemented"));
}

IniStatus TXMLIni::MergeFileName()
{
    return guarded([&] { (void)LoadXMLFile(m_fileName); });
}

static QStringList keyParts(const QString& path)
{
    // Empty parts vanish, so "\A\\B\" gives "A" and "B". The leading backslash leaves no trace
    // here and callers test for it separately. An empty path gives no parts and so names the
    // starting node itself.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The first element child with that name after position `index`.
static TxmlNode* childKey(const TxmlNode& key, const QString& name, int index = -1)
{
    // The search starts one past `index`: -1 starts at position 0, and 0 starts at position 1. The
    // clamp keeps lower values from reaching GetNodes, which throws for a negative position.
    for (int i = std::max(index + 1, 0); i < key.Count(); ++i) {
        TxmlNode* child = key.GetNodes(i);
        if (child->NodeType() == TxmlNodeType::xnText && child->IsName(name))
            return child;
    }
    return nullptr;
}

bool TXMLIni::openPath(const QString& path, bool create, int index)
{
    // A leading backslash means relative to the current key; without one the path starts at the
    // root.
    TxmlNode* key = path.startsWith(QLatin1Char('\\')) ? &readableKey() : &root();
    const QStringList parts = keyParts(path);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // `index` applies to the last part alone. For "A\B" with index 2, the first "A" is taken
        // and "B" is sought from position 3 on. With `create` set, a "B" at or before position 2
        // does not count and another one is added.
        TxmlNode* found = childKey(*key, parts[i], i + 1 == parts.size() ? index : -1);
        if (!found) {
            if (!create) {
                // A failed open closes the key, so a later write fails instead of landing in the
                // key that was open before.
                m_key = {};
                return false;
            }
            found = key->Add();
            found->SetName(parts[i]);
        }
        key = found;
    }
    m_key = key->Ref();
    return true;
}

IniStatus TXMLIni::OpenKey(const QString& path, bool create, int index, bool& opened)
{
    opened = false;
    return guarded([&] { opened = openPath(path, create, index); });
}

IniStatus TXMLIni::FindKey(const QString& path, bool& found)
{
    found = false;
    return guarded([&] {
        TxmlNode* key = path.startsWith(QLatin1Char('\\')) ? &readableKey() : &root();
        // The current key follows the walk and stays at the deepest match. If "A\B" exists but
        // "A\B\C" does not, "B" is left open and `found` is false, whereas openPath would leave no
        // key open.
        m_key = key->Ref();
        for (const QString& part : keyParts(path)) {
            key = childKey(*key, part);
            if (!key)
                return;
            m_key = key->Ref();
        }
        found = true;
    });
}

IniStatus TXMLIni::OpenKey(const QString& path, const QString& selector, bool create, bool& opened)
{
    opened = false;
    return guarded([&] {
        // Kept because m_key is cleared on a miss, and creating the key must resolve a relative
        // path from the same starting point.
        const TxmlNodeRef start = m_key;
        TxmlNode* key = path.startsWith(QLatin1Char('\\')) ? &readableKey() : &root();
        const QStringList parts = keyParts(path);
        // Parents are matched by name alone; the selector decides among the candidates for the
        // last part. A miss sets `key` to null and ends the loop.
        for (qsizetype i = 0; key && i < parts.size(); ++i)
            key = i + 1 == parts.size() ? key->FindNode(parts[i], selector) : childKey(*key, parts[i]);
        if (key) {
            m_key = key->Ref();
            opened = true;
            return;
        }
        m_key = {};
        if (!create)
            return;
        QString trimmed = path;
        if (trimmed.endsWith(QLatin1Char('\\')))
            trimmed.chop(1);
        const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('\\'));
        // "A\B" splits into parent "A\" and name "B". For plain "B" the slash position is -1,
        // which leaves an empty parent path, the root. For "\B" the parent is "\", the current
        // key.
        const QString lastName = trimmed.mid(slash + 1);
        if (lastName.isEmpty())
            return;
        m_key = start;
        if (!openPath(trimmed.left(slash + 1), true, -1))
            return;
        // A new node is added even if the parent already has one of that name, since the selector
        // did not match it.
        TxmlNode* added = m_key.get()->Add();
        added->SetName(lastName);
        // The selector "id=5" becomes the attribute id with value 5 on the new key, so the same
        // call finds it next time. Without a value, words.value(1) gives an empty string.
        const QStringList words = selector.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            added->SetValues(words.value(0), words.value(1));
        m_key = added->Ref();
        opened = true;
    });
}

IniStatus TXMLIni::MoveKey(const QString& source, const QString& destination, IXMLNodePtr& result)
{
    result = nullptr;
    return guarded([&] {
        openPath(source, true, -1);
        // The reference outlives the second openPath call, because adding children moves the
        // owning pointers and not the nodes themselves.
        TxmlNode& from = readableKey();
        openPath(destination, true, -1);
        TxmlNode& to = writableKey();
        TxmlNode* parent = from.Parent();
        if (!parent)
            throw Error(QStringLiteral("The root cannot be moved"));
        // Contains also holds for the node itself, so equal keys are refused too. The check must
        // precede the clearing below, which would free `from` if it lay inside `to`.
        if (to.Contains(&from) || from.Contains(&to)) {
            throw Error(QStringLiteral("The key \"%1\" cannot be moved to \"%2\", which lies inside it or above it")
                            .arg(source, destination));
        }
        if (to.Attr())
            to.AttrStore().Clear();
        to.Clear();
        // SetParent returns at once when the parent is unchanged, so within one parent Move has to
        // bring the node to the last position.
        if (to.Parent() == parent)
            parent->Move(to.Index(false), parent->Count() - 1);
        else
            to.SetParent(parent);
        const QString name = to.Name();
        to.SetName(from.Name());
        from.SetName(name);
        result = wrapNode(&to);
    });
}

}  // namespace foundation
