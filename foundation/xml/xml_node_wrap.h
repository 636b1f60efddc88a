/*
 * Lets callers work on a TxmlNode tree through abstract node, list and attribute interfaces
 * instead of on the nodes themselves. Each of the three views holds a TxmlNodeRef to the node it
 * stands for, and the node and attribute views read it back through a private node(). Nodes found
 * or added are handed out as IXMLNodePtr, while Get_TXMLNode leads from a view back to the native
 * node. The one node a view owns outright is the one it has detached.
 */
#pragma once
// The implementations of the XML node views (see xml_node_interfaces.h).

#include "foundation/xml/xml_node.h"
#include "foundation/xml/xml_node_interfaces.h"
#include "foundation/xml/xml_node_list.h"

namespace foundation {

// One object carries both interfaces, so code that holds the view can get at the TxmlNode behind
// it as well as the IXMLNode operations. The unique_ptr member makes the view non-copyable.
class TXMLNodeWrap : public IXMLNode, public INativeXMLNode {
public:
    explicit TXMLNodeWrap(TxmlNode* node);
    ~TXMLNodeWrap() override;

    // INativeXMLNode
    TxmlNode* Get_TXMLNode() const override { return &node(); }
    void Set_TXMLNode(const IXMLNodePtr& other) override;

    // IXMLNode
    QString GetPath() const override;
    IXMLNodePtr GetNode(int index) const override;
    QString GetName() const override;
    void SetName(const QString& name) override;
    QString GetValues(const QString& name) const override;
    void SetValues(const QString& name, const QString& value) override;
    bool GetValueBool(const QString& name) const override;
    void SetValueBool(const QString& name, bool value) override;
    qint32 GetValueInt(const QString& name) const override;
    void SetValueInt(const QString& name, qint32 value) override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
    IAttributeListPtr GetAttr() override;
    IXMLNodePtr GetParent() const override;
    void SetParent(const IXMLNodePtr& parent) override;
    bool ValueExists(const QString& name) const override;
    int Count() const override;
    void Clear() override;
    IXMLNodePtr Insert(int index) override;
    void Delete(int index) override;
    void Delete(const QString& name) override;
    void Remove() override;
    void Swap(const IXMLNodePtr& node) override;
    IXMLNodePtr FindNode(const QString& path, bool create) override;
    IXMLNodePtr FindNodeByAttr(const QString& path, const QString& attribute, const QString& value,
                               bool create) override;
    IXMLNodePtr FindNodeByAttrRecursive(const QString& name, const QString& attribute,
                                        const QString& value) const override;
    quint64 GetEnumValue(const QString& name, const QString& names, quint64 defaultValue) const override;
    void SetEnumValue(const QString& name, const QString& names, quint64 value) override;
    quint32 GetOrdValue(const QString& name, const QString& names, quint32 defaultValue) const override;
    void SetOrdValue(const QString& name, const QString& names, quint32 position) override;
    IXMLNodePtr Add() override;
    IXMLNodePtr Add(const QString& name) override;
    void CopyNode(const IXMLNodePtr& node, bool addNode) override;
    void AddFile(const QString& fileName, const QString& attrName) override;
    void SaveToFile(const QString& fileName) const override;
    void LoadFromFile(const QString& fileName) override;
    bool IsName(const QString& name) const override;
    INodeListPtr List(const QString& name) override;
    void Assign(const IXMLNodePtr& node) override;
    void Sort(const QString&, bool) override {}

    // A view of the node at that path below this one, or null.
    IXMLNodePtr GetNodeByName(const QString& path) const;

private:
    // Const, yet it returns a mutable node: a const method of the view keeps the view unchanged,
    // which says nothing about the tree.
    TxmlNode& node() const;

    // Declared ahead of m_detached and therefore destroyed after it, so the reference is still
    // there when a node the view owns goes away.
    TxmlNodeRef m_node;
    // The node this view detached, which nobody else owns.
    std::unique_ptr<TxmlNode> m_detached;
    IAttributeListPtr m_attr;
};

class TNodeListWrap : public INodeList {
public:
    TNodeListWrap(TxmlNode* root, const QString& name);
    // Both enumerator calls end in GetGenericEnumerator, so a change there serves both.
    std::unique_ptr<INodeEnumerator> GetEnumerator() const override { return GetGenericEnumerator(); }
    std::unique_ptr<INodeEnumerator> GetGenericEnumerator() const override;
    IXMLNodePtr GetNode(int index) override;
    int Count() override;
    bool IsEmpty() const override;

private:
    TxmlNodeRef m_root;
    QString m_name;
    // Not mutable, so the const IsEmpty and GetGenericEnumerator cannot reassign it; Count and
    // GetNode are non-const and could.
    IxmlNodeList m_list;
};

class TAttributeList : public IAttributeList {
public:
    // Dereferences node at once, so it must not be null.
    explicit TAttributeList(TxmlNode* node) : m_node(node->Ref()) {}
    void SetText(const QString& text) override;
    QString GetText() const override;
    QString GetValue(const QString& name) const override;
    void SetValue(const QString& name, const QString& value) override;
    QString GetItem(int index) const override;
    QString GetName(int index) const override;
    int Count() const override;
    // Defined through Count, so the two cannot disagree.
    bool IsEmpty() const override { return Count() == 0; }
    void Clear() override;

private:
    TxmlNode& node() const;
    TxmlNodeRef m_node;
};

}  // namespace foundation
