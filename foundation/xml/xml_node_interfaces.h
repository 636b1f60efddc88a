#pragma once
// Reference-counted views of an XML tree with UTF-16 text at their surface:
// IXMLNode (one node), INodeList (the children of a node that bear one name)
// and IAttributeList (the attributes of a node). A view never keeps its node
// alive; using a view whose node was freed throws Error instead of touching
// freed memory. Each operation that returns a node returns a new view.

#include <QString>

#include <memory>

namespace foundation {

class TxmlNode;
class IXMLNode;
class INodeList;
class IAttributeList;
using IXMLNodePtr = std::shared_ptr<IXMLNode>;
using INodeListPtr = std::shared_ptr<INodeList>;
using IAttributeListPtr = std::shared_ptr<IAttributeList>;

class IXMLNode {
public:
    virtual ~IXMLNode() = default;
    virtual QString GetPath() const = 0;
    // A view of the child at that position; null when there is none.
    virtual IXMLNodePtr GetNode(int index) const = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual QString GetValues(const QString& name) const = 0;
    virtual void SetValues(const QString& name, const QString& value) = 0;
    // True exactly for "1" and "True" in any letter case.
    virtual bool GetValueBool(const QString& name) const = 0;
    // Writes "True" or "False".
    virtual void SetValueBool(const QString& name, bool value) = 0;
    virtual qint32 GetValueInt(const QString& name) const = 0;
    virtual void SetValueInt(const QString& name, qint32 value) = 0;
    virtual QString GetValue() const = 0;
    virtual void SetValue(const QString& value) = 0;
    // The same list for every call on one view.
    virtual IAttributeListPtr GetAttr() = 0;
    virtual IXMLNodePtr GetParent() const = 0;
    // Moves the node under the given one; null detaches it, and the view
    // then owns the detached node until it is attached again or the view ends.
    virtual void SetParent(const IXMLNodePtr& parent) = 0;
    virtual bool ValueExists(const QString& name) const = 0;
    virtual int Count() const = 0;
    virtual void Clear() = 0;
    virtual IXMLNodePtr Insert(int index) = 0;
    virtual void Delete(int index) = 0;
    virtual void Delete(const QString& name) = 0;
    // Frees the node; the view must not be used afterwards (it throws).
    virtual void Remove() = 0;
    // Exchanges the positions of two children of one parent.
    virtual void Swap(const IXMLNodePtr& node) = 0;
    virtual IXMLNodePtr FindNode(const QString& path, bool create) = 0;
    // With create, a missing child is appended with the value set; a path
    // with "\" is then refused ("not implemented").
    virtual IXMLNodePtr FindNodeByAttr(const QString& path, const QString& attribute, const QString& value,
                                       bool create) = 0;
    virtual IXMLNodePtr FindNodeByAttrRecursive(const QString& name, const QString& attribute,
                                                const QString& value) const = 0;
    virtual quint64 GetEnumValue(const QString& name, const QString& names, quint64 defaultValue) const = 0;
    virtual void SetEnumValue(const QString& name, const QString& names, quint64 value) = 0;
    virtual quint32 GetOrdValue(const QString& name, const QString& names, quint32 defaultValue) const = 0;
    virtual void SetOrdValue(const QString& name, const QString& names, quint32 position) = 0;
    virtual IXMLNodePtr Add() = 0;
    virtual IXMLNodePtr Add(const QString& name) = 0;
    virtual void CopyNode(const IXMLNodePtr& node, bool addNode) = 0;
    virtual void AddFile(const QString& fileName, const QString& attrName) = 0;
    virtual void SaveToFile(const QString& fileName) const = 0;
    virtual void LoadFromFile(const QString& fileName) = 0;
    virtual bool IsName(const QString& name) const = 0;
    virtual INodeListPtr List(const QString& name) = 0;
    virtual void Assign(const IXMLNodePtr& node) = 0;
    virtual void Sort(const QString& attrName, bool descending) = 0;
};

// Reaches the node behind a view.
class INativeXMLNode {
public:
    virtual ~INativeXMLNode() = default;
    // The node shown; throws Error when it was freed.
    virtual TxmlNode* Get_TXMLNode() const = 0;
    // From now on this view shows the other view's node.
    virtual void Set_TXMLNode(const IXMLNodePtr& other) = 0;
};

// Moves over the children of one name as they are at each step.
class INodeEnumerator {
public:
    virtual ~INodeEnumerator() = default;
    // The plain form has no meaning here: throws Error "Wrong method call".
    virtual void GetCurrent() const = 0;
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;
    // The current child, or null before the first move.
    virtual IXMLNodePtr GetGenericCurrent() const = 0;
};

class INodeList {
public:
    virtual ~INodeList() = default;
    virtual std::unique_ptr<INodeEnumerator> GetEnumerator() const = 0;
    virtual std::unique_ptr<INodeEnumerator> GetGenericEnumerator() const = 0;
    // Of a snapshot taken on first use of GetNode or Count.
    virtual IXMLNodePtr GetNode(int index) = 0;
    virtual int Count() = 0;
    virtual bool IsEmpty() const = 0;
};

class IAttributeList {
public:
    virtual ~IAttributeList() = default;
    // name=value lines; attributes not named stay.
    virtual void SetText(const QString& text) = 0;
    virtual QString GetText() const = 0;
    virtual QString GetValue(const QString& name) const = 0;
    virtual void SetValue(const QString& name, const QString& value) = 0;
    // name=value as stored.
    virtual QString GetItem(int index) const = 0;
    virtual QString GetName(int index) const = 0;
    virtual int Count() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Clear() = 0;
};

// The node behind a view; throws Error for a view of another kind or one
// whose node was freed.
TxmlNode* nativeNode(const IXMLNodePtr& view);

// A new view of the node, or null for null.
IXMLNodePtr wrapNode(TxmlNode* node);

}  // namespace foundation
