/*
 * Puts the view interfaces on top of TxmlNode. A view holds a weak reference, and each call
 * resolves it again through alive, which throws once the node is gone; the call then goes to the
 * node, and nodes that come back are wrapped in new views. Views passed in as arguments are
 * unwrapped by nativeNode. The exception to weak holding is a node detached through SetParent,
 * which the view owns in m_detached until it is attached again or removed. Child lists take a
 * snapshot on first use, while their enumerators search the live tree.
 */
#include "foundation/xml/xml_node_wrap.h"

#include "foundation/core/error.h"
#include "foundation/format/value_format.h"
#include "foundation/strings/word_utils.h"
#include "foundation/xml/xml_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace foundation {

// The reference returned is good only as long as the node lives, so callers use it within one call
// and don't store it.
static TxmlNode& alive(const TxmlNodeRef& ref)
{
    TxmlNode* node = ref.get();
    if (!node)
        throw Error(QStringLiteral("The XML node was freed"));
    return *node;
}

TxmlNode* nativeNode(const IXMLNodePtr& view)
{
    // A dynamic_cast of a null pointer gives null, so a null view throws here too, and callers
    // need no check of their own.
    const auto* native = dynamic_cast<const INativeXMLNode*>(view.get());
    if (!native)
        throw Error(QStringLiteral("The XML node view has no node behind it"));
    return native->Get_TXMLNode();
}

// Passing null through lets the find and parent calls hand on "nothing found" without a test.
IXMLNodePtr wrapNode(TxmlNode* node)
{
    return node ? std::make_shared<TXMLNodeWrap>(node) : nullptr;
}

// The node is dereferenced at once and must not be null; wrapNode filters that case.
TXMLNodeWrap::TXMLNodeWrap(TxmlNode* node) : m_node(node->Ref()) {}

TXMLNodeWrap::~TXMLNodeWrap() = default;

TxmlNode& TXMLNodeWrap::node() const
{
    return alive(m_node);
}

void TXMLNodeWrap::Set_TXMLNode(const IXMLNodePtr& other)
{
    // This comes first because it throws for an unusable view, and this view then still shows its
    // old node.
    m_node = nativeNode(other)->Ref();
    // The cached attribute list belongs to the previous node, so GetAttr has to build a new one.
    m_attr.reset();
}

QString TXMLNodeWrap::GetPath() const
{
    return node().Path();
}
IXMLNodePtr TXMLNodeWrap::GetNode(int index) const
{
    return wrapNode(node().GetNodes(index));
}
QString TXMLNodeWrap::GetName() const
{
    return node().Name();
}
void TXMLNodeWrap::SetName(const QString& name)
{
    node().SetName(name);
}
QString TXMLNodeWrap::GetValues(const QString& name) const
{
    return node().GetValues(name);
}
void TXMLNodeWrap::SetValues(const QString& name, const QString& value)
{
    node().SetValues(name, value);
}

// Goes through TextToBool instead of TxmlNode::GetValueBool, which takes any integer other than 0
// as true.
bool TXMLNodeWrap::GetValueBool(const QString& name) const
{
    const QString text = GetValues(name);
    return TextToBool(text);
}

// Writes words where TxmlNode::SetValueBool writes "1" and "0"; TxmlNode::GetValueBool accepts
// "True" as well.
void TXMLNodeWrap::SetValueBool(const QString& name, bool value)
{
    SetValues(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

qint32 TXMLNodeWrap::GetValueInt(const QString& name) const
{
    return node().GetValueInt(name);
}
void TXMLNodeWrap::SetValueInt(const QString& name, qint32 value)
{
    node().SetValueInt(name, value);
}
QString TXMLNodeWrap::GetValue() const
{
    return node().Value();
}
void TXMLNodeWrap::SetValue(const QString& value)
{
    node().SetValue(value);
}

// Created on first use and then shared. The list has its own weak reference, so a list handed out
// earlier stays with its node when Set_TXMLNode redirects the view.
IAttributeListPtr TXMLNodeWrap::GetAttr()
{
    if (!m_attr)
        m_attr = std::make_shared<TAttributeList>(&node());
    return m_attr;
}

IXMLNodePtr TXMLNodeWrap::GetParent() const
{
    return wrapNode(node().Parent());
}

// Three cases depend on who owns the node. A node with a parent is moved by the tree itself, a
// node this view detached is handed over from m_detached, and any other root belongs to someone
// else and is refused.
void TXMLNodeWrap::SetParent(const IXMLNodePtr& parent)
{
    TxmlNode& self = node();
    if (!parent) {
        // Detaching a node that has no parent does nothing.
        if (self.Parent())
            m_detached = self.Detach();
        return;
    }
    TxmlNode* target = nativeNode(parent);
    if (self.Parent()) {
        // The tree passes ownership from the old parent to the new one, so m_detached plays no
        // part.
        self.SetParent(target);
    } else if (m_detached.get() == &self) {
        // Moving m_detached gives the ownership to the target; from then on the view is only a
        // weak reference again.
        target->Add(std::move(m_detached));
    } else {
        throw Error(QStringLiteral("A node without parent is owned outside the tree and cannot be moved by reference"));
    }
}

bool TXMLNodeWrap::ValueExists(const QString& name) const
{
    return node().ValueExists(name);
}
int TXMLNodeWrap::Count() const
{
    return node().Count();
}
void TXMLNodeWrap::Clear()
{
    node().Clear();
}
IXMLNodePtr TXMLNodeWrap::Insert(int index)
{
    return wrapNode(node().Insert(index));
}
void TXMLNodeWrap::Delete(int index)
{
    node().Delete(index);
}
void TXMLNodeWrap::Delete(const QString& name)
{
    node().Delete(name);
}

void TXMLNodeWrap::Remove()
{
    TxmlNode& self = node();
    // A detached node has no parent to remove it from, so the owning view frees it. Afterwards the
    // weak reference is empty and further calls throw.
    if (m_detached.get() == &self)
        m_detached.reset();
    else
        self.Remove();  // throws for a root, which its owner frees
}

void TXMLNodeWrap::Swap(const IXMLNodePtr& other)
{
    TxmlNode& self = node();
    TxmlNode* peer = nativeNode(other);
    TxmlNode* parent = self.Parent();
    if (!parent || peer->Parent() != parent)
        throw Error(QStringLiteral("Only children of one parent can swap places"));
    // Both positions are taken before the first move, because that move shifts the nodes in
    // between.
    const int a = self.Index(false);
    const int b = peer->Index(false);
    if (a == b)
        return;
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    // With A, B, C, D and positions 1 and 3, the first move gives A, D, B, C. B now stands at 2,
    // which is low + 1, and moving it to 3 gives A, D, C, B.
    parent->Move(high, low);      // the later node to the earlier place
    parent->Move(low + 1, high);  // the earlier one, now shifted, to the later place
}

IXMLNodePtr TXMLNodeWrap::FindNode(const QString& path, bool create)
{
    return wrapNode(node().GetNode(path, create));
}

// Searches with the full path first, so a path with "\" works as long as a match exists or create
// is false. It is refused only when a child would have to be added, because Add takes the path as
// a single name.
IXMLNodePtr TXMLNodeWrap::FindNodeByAttr(const QString& path, const QString& attribute, const QString& value,
                                         bool create)
{
    TxmlNode& self = node();
    if (TxmlNode* found = self.GetNodeAttr(path, attribute, value))
        return wrapNode(found);
    if (!create)
        return nullptr;
    if (path.contains(QLatin1Char('\\')))
        throw Error(QStringLiteral("not implemented"));
    TxmlNode* added = self.Add(path);
    added->SetValues(attribute, value);
    return wrapNode(added);
}

IXMLNodePtr TXMLNodeWrap::FindNodeByAttrRecursive(const QString& name, const QString& attribute,
                                                  const QString& value) const
{
    return wrapNode(node().FindNodeByAttrRecursive(name, attribute, value));
}

quint64 TXMLNodeWrap::GetEnumValue(const QString& name, const QString& names, quint64 defaultValue) const
{
    return node().GetEnumValue(name, names, defaultValue);
}

void TXMLNodeWrap::SetEnumValue(const QString& name, const QString& names, quint64 value)
{
    node().SetEnumValue(name, names, value);
}

quint32 TXMLNodeWrap::GetOrdValue(const QString& name, const QString& names, quint32 defaultValue) const
{
    return node().GetOrdValue(name, names, defaultValue);
}

void TXMLNodeWrap::SetOrdValue(const QString& name, const QString& names, quint32 position)
{
    node().SetOrdValue(name, names, position);
}

IXMLNodePtr TXMLNodeWrap::Add()
{
    return wrapNode(node().Add());
}
IXMLNodePtr TXMLNodeWrap::Add(const QString& name)
{
    return wrapNode(node().Add(name));
}
void TXMLNodeWrap::CopyNode(const IXMLNodePtr& other, bool addNode)
{
    node().CopyNode(*nativeNode(other), addNode);
}
void TXMLNodeWrap::AddFile(const QString& fileName, const QString& attrName)
{
    node().AddFile(fileName, attrName);
}
void TXMLNodeWrap::SaveToFile(const QString& fileName) const
{
    node().SaveToFile(fileName);
}
void TXMLNodeWrap::LoadFromFile(const QString& fileName)
{
    node().LoadFromFile(fileName);
}
bool TXMLNodeWrap::IsName(const QString& name) const
{
    return node().IsName(name);
}
INodeListPtr TXMLNodeWrap::List(const QString& name)
{
    return std::make_shared<TNodeListWrap>(&node(), name);
}
void TXMLNodeWrap::Assign(const IXMLNodePtr& other)
{
    node().Assign(*nativeNode(other));
}

IXMLNodePtr TXMLNodeWrap::GetNodeByName(const QString& path) const
{
    // The cast selects the const overload, which never creates missing nodes.
    return wrapNode(static_cast<const TxmlNode&>(node()).GetNode(path));
}

// --- INodeList ---

namespace {

// Keeps only a position and asks the tree again at every step, so children added behind the
// position are still found.
class NodeListEnumerator : public INodeEnumerator {
public:
    NodeListEnumerator(TxmlNodeRef root, QString name) : m_root(std::move(root)), m_name(std::move(name)) {}
    void GetCurrent() const override { throw Error(QStringLiteral("Wrong method call")); }
    // FindNode starts after m_currentIndex and changes it only on a hit. After the last child it
    // returns false, and the current child stays the last one found.
    bool MoveNext() override { return alive(m_root).FindNode(m_name, m_currentIndex) != nullptr; }
    void Reset() override { m_currentIndex = -1; }
    IXMLNodePtr GetGenericCurrent() const override
    {
        // The position is looked up afresh, so after children are inserted or deleted before it,
        // it can show a different child until the next move.
        return m_currentIndex < 0 ? nullptr : wrapNode(alive(m_root).GetNodes(m_currentIndex));
    }

private:
    TxmlNodeRef m_root;
    int m_currentIndex = -1;
    QString m_name;
};

}  // namespace

TNodeListWrap::TNodeListWrap(TxmlNode* root, const QString& name) : m_root(root->Ref()), m_name(name) {}

std::unique_ptr<INodeEnumerator> TNodeListWrap::GetGenericEnumerator() const
{
    // The enumerator gets its own copy of the reference and the name, so it can outlive this list
    // and enumerators don't disturb each other.
    return std::make_unique<NodeListEnumerator>(m_root, m_name);
}

IXMLNodePtr TNodeListWrap::GetNode(int index)
{
    // The snapshot is taken once and shared with Count, so positions stay stable while the tree
    // changes.
    if (!m_list)
        m_list = alive(m_root).List(m_name);
    TxmlNode* node = m_list->GetNode(index);
    // The snapshot keeps the place of a freed node, so a position within Count can still fail; one
    // outside it throws from the list.
    if (!node)
        throw Error(QStringLiteral("The XML node was freed"));
    return wrapNode(node);
}

int TNodeListWrap::Count()
{
    if (!m_list)
        m_list = alive(m_root).List(m_name);
    return m_list->Count();
}

bool TNodeListWrap::IsEmpty() const
{
    // Asks the live tree, not the snapshot, so the answer can differ from an earlier Count.
    return alive(m_root).FindNode(m_name) == nullptr;
}

// --- IAttributeList ---

TxmlNode& TAttributeList::node() const
{
    return alive(m_node);
}

// Each line goes through SetValue: "A=1" sets A to 1, "A=1=2" sets it to "1=2", and "B" alone sets
// B to empty text. The node is resolved for each line.
void TAttributeList::SetText(const QString& text)
{
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            SetValue(line, QString());
        else
            SetValue(line.left(eq), line.mid(eq + 1));
    }
}

QString TAttributeList::GetText() const
{
    // This is the quoted and escaped tag form, not the name=value lines that SetText reads.
    return node().AttrText();
}
QString TAttributeList::GetValue(const QString& name) const
{
    return node().GetValues(name);
}
void TAttributeList::SetValue(const QString& name, const QString& value)
{
    node().SetValues(name, value);
}

// Shared check for GetItem and GetName. Without an attribute store every index is out of range.
// The record returned lies in the node's store, so callers copy what they need at once.
static const TAttrRec& attributeAt(const TxmlNode& node, int index)
{
    const TStrAttrHash* attr = node.Attr();
    if (!attr || index < 0 || index >= attr->Count())
        throw EListError(index);
    return attr->GetItem(index);
}

QString TAttributeList::GetItem(int index) const
{
    const TAttrRec& rec = attributeAt(node(), index);
    return rec.Name + QLatin1Char('=') + rec.Value;
}

QString TAttributeList::GetName(int index) const
{
    return attributeAt(node(), index).Name;
}

int TAttributeList::Count() const
{
    const TStrAttrHash* attr = node().Attr();
    // A node may have no attribute store at all, which counts as zero attributes.
    return attr ? attr->Count() : 0;
}

void TAttributeList::Clear()
{
    // AttrStore returns a reference, so the null test needed with Attr falls away here.
    node().AttrStore().Clear();
}

}  // namespace foundation
