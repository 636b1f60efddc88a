#pragma once
// One element or comment of an XML tree. A node owns its children; the tree's
// owner holds the root (std::unique_ptr) and everything else is borrowed.
// Element text and attribute values are kept as read from the file and decoded
// on first use (see Prepare). Not thread-safe: a tree belongs to one thread.

#include "foundation/xml/str_attr_hash.h"
#include "foundation/xml/xml_node_ref.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

namespace foundation {

class TxmlNodeList;
using IxmlNodeList = std::shared_ptr<TxmlNodeList>;

enum class TxmlNodeType : std::uint8_t { xnText, xnComment };

enum class TFindNodeOptions : std::uint8_t { None = 0, fnRecursive = 1 };

// Writer options (bits). Every file of the system is written with
// kDefaultWriteOptions: declaration, default comment, unclosed tags closed.
enum TWriteXMLOptionType : unsigned {
    wxoUseDefComment = 1,
    wxoWriteXMLHeader = 2,
    wxoWriteEmptyAttributes = 4,
    wxoCloseInvalidTags = 8,
    wxoWriteSelf = 16,
};
using TWriteXMLOptions = unsigned;
constexpr TWriteXMLOptions kDefaultWriteOptions = wxoUseDefComment | wxoWriteXMLHeader | wxoCloseInvalidTags;

// The comment every written file carries after the declaration; a node with
// exactly this text is never written, so a file read and written again does
// not gain a second one.
inline constexpr char kDefaultComment[] = "created by Fennick XML package";

class TxmlNode {
public:
    // A root: no parent, marked closed.
    TxmlNode();
    explicit TxmlNode(const QString& name);
    ~TxmlNode();
    TxmlNode(const TxmlNode&) = delete;
    TxmlNode& operator=(const TxmlNode&) = delete;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // The decoded text (prepares the node).
    QString Value() const;
    // Stores the text unchanged; on a node not yet prepared it is decoded on
    // the next read.
    void SetValue(const QString& value) { m_value = value; }
    TxmlNodeType NodeType() const { return m_type; }
    void SetNodeType(TxmlNodeType type) { m_type = type; }
    TxmlNode* Parent() const { return m_parent; }
    // Moves this node (with its subtree) to the end of the new parent's
    // children. REQUIRES: the node has a parent (a parentless node is owned
    // outside the tree: hand it over with Add(std::unique_ptr)). Throws Error
    // for a null parent or a parent inside this node's own subtree.
    void SetParent(TxmlNode* parent);
    bool Valid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    int LineNumber() const { return m_lineNumber; }
    // Names from the top-most ancestor down to this node, joined by "\".
    QString Path() const;

    bool Prepared() const { return m_prepared; }
    // Decodes the text (then trims it) and every attribute value (trimmed,
    // then decoded), once.
    void Prepare() const;
    // The attribute store (prepared), or null when the node has none.
    const TStrAttrHash* Attr() const;
    // The store, created when missing (prepared).
    TStrAttrHash& AttrStore();
    // Hands a store filled by the reader to the node (values still raw).
    void TakeAttributes(std::unique_ptr<TStrAttrHash> attr) { m_attr = std::move(attr); }

    // A weak reference that turns null when this node is freed.
    TxmlNodeRef Ref() const;

    // --- tree structure (positions are 0-based) ---
    int Count() const { return static_cast<int>(m_nodes.size()); }
    // The child at that position, or null at or beyond the end; throws Error
    // for a negative position.
    TxmlNode* GetNodes(int index) const;
    const std::vector<std::unique_ptr<TxmlNode>>& Nodes() const { return m_nodes; }
    // A new nameless child, marked closed.
    TxmlNode* Add();
    // A new child with that name, not marked closed.
    TxmlNode* Add(const QString& name);
    TxmlNode* AddNode(const QString& name) { return Add(name); }
    // Moves a node of some tree under this one (as SetParent).
    TxmlNode* Add(TxmlNode* node);
    // Takes a detached node (with its subtree) as the last child.
    TxmlNode* Add(std::unique_ptr<TxmlNode> node);
    // A new nameless child, marked closed, at that position (0..Count()).
    TxmlNode* Insert(int index);
    // The first child with that name, or a new one (not marked closed).
    TxmlNode* OpenNode(const QString& name);
    void Delete(int index);
    void Delete(const QString& name);
    void Delete(TxmlNode* node);
    // Takes this node out of its parent; the caller owns it. Throws Error
    // when the node has no parent.
    std::unique_ptr<TxmlNode> Detach();
    // Detaches this node and frees it: `this` is gone afterwards.
    void Remove();
    // Frees all children; the node's own text and attributes stay.
    void Clear();
    void Move(int from, int to);
    TxmlNode* GetNextSibling() const;
    TxmlNode* GetPrevSibling() const;
    // -1 without a parent; with sameName the number of earlier siblings of
    // the same name (ASCII letter case ignored), else the position.
    int Index(bool sameName) const;
    // True when node is this node or lies in its subtree.
    bool Contains(const TxmlNode* node) const;

    // --- finding ---
    TxmlNode* FindNode(const QString& name, TFindNodeOptions options = TFindNodeOptions::None) const;
    // The first child with that name after position `index` (-1: from the
    // first); on success `index` becomes its position.
    TxmlNode* FindNode(const QString& name, int& index) const;
    // The first child of that name (ASCII case) whose attributes match the
    // selector (name=value lines, ampersands ignored).
    TxmlNode* FindNode(const QString& name, const QString& selector) const;
    // The first child named like `node` whose attributes equal `node`'s
    // (only `attrName` when given); used by Merge.
    TxmlNode* FindNode(const TxmlNode* node, const QString& attrName) const;
    TxmlNode* Find(const QString& name) const { return FindNode(name); }
    bool IsName(const QString& name) const;
    // Walks a "\"-separated path; missing parts are created (closed) when
    // `create` is set. An empty path gives null.
    TxmlNode* GetNode(const QString& path, bool create);
    TxmlNode* GetNode(const QString& path) const;
    TxmlNode* GetNodeAttr(const QString& path, const QString& attribute, const QString& value) const;
    TxmlNode* FindNodeByAttr(const QString& name, const QString& attribute, const QString& value) const;
    TxmlNode* FindNodeByAttr2(const QString& name, const QString& attribute, const QString& value) const;
    TxmlNode* FindNodeByAttrRecursive(const QString& name, const QString& attribute, const QString& value) const;
    // A snapshot of the children with that name (the whole subtree in
    // pre-order when recursive).
    IxmlNodeList List(const QString& name, bool recursive = false) const;

    // --- attribute values ---
    QString GetValues(const QString& name) const;
    void SetValues(const QString& name, const QString& value);
    bool ValueExists(const QString& name) const;
    qint32 GetValueInt(const QString& name) const;
    void SetValueInt(const QString& name, qint32 value);
    bool GetValueBool(const QString& name) const;
    void SetValueBool(const QString& name, bool value);
    quint64 GetEnumValue(const QString& name, const QString& names, quint64 defaultValue) const;
    void SetEnumValue(const QString& name, const QString& names, quint64 value);
    quint32 GetOrdValue(const QString& name, const QString& names, quint32 defaultValue) const;
    void SetOrdValue(const QString& name, const QString& names, quint32 position);
    // name="escaped value" pairs in store order, separated by one blank.
    QString AttrText() const;

    // --- copies and merges ---
    // A deep copy of this node and its subtree, prepared, without a parent.
    std::unique_ptr<TxmlNode> Clone() const;
    void Assign(const TxmlNode& node);
    void CopyNode(const TxmlNode& node, bool addNode);
    // Moves the children of `node` that have no equal child here under this
    // node and merges the others recursively; `node` loses what was moved.
    void Merge(TxmlNode& node, const QString& attrName);
    void AddFile(const QString& fileName, const QString& attrName);
    void Sort(const QString& /*attrName*/, bool /*descending*/) {}
    bool Check() const { return true; }

    // --- files (see xml_parser.h and xml_writer.h) ---
    // Replaces the children by the file's tree; this node's own name, text and
    // attributes stay. A missing file leaves no children.
    void LoadFromFile(const QString& fileName);
    // Writes the tree to the stream at its current position.
    void SaveToStream(QIODevice& stream, TWriteXMLOptions options = kDefaultWriteOptions) const;
    // Replaces the file atomically (a temporary file beside it, flushed, then
    // renamed over it). Throws Error on failure.
    void SaveToFile(const QString& fileName) const;

private:
    friend class TxmlWriter;
    TxmlNode* adopt(std::unique_ptr<TxmlNode> node, std::size_t position);
    std::unique_ptr<TxmlNode> release(const TxmlNode* child);
    int positionOf(const TxmlNode* child) const;

    mutable bool m_prepared = false;
    mutable QString m_value;
    QString m_name;
    TxmlNodeType m_type = TxmlNodeType::xnText;
    TxmlNode* m_parent = nullptr;
    bool m_valid = true;
    mutable int m_lineNumber = -1;
    std::vector<std::unique_ptr<TxmlNode>> m_nodes;
    mutable std::unique_ptr<TStrAttrHash> m_attr;
    mutable std::shared_ptr<TxmlNode*> m_anchor;
};

}  // namespace foundation
