/*
 * Maintains an XML tree in which each parent owns its children through a vector of unique_ptr and
 * each child points back with a raw parent pointer. New and moved nodes enter through adopt and
 * leave through release, which keep both links in step; clearing, reordering and destruction work
 * on the vector directly. Text and attribute values stay raw until an accessor calls Prepare,
 * which decodes them once, even on a const node. Weak references share an anchor that the
 * destructor sets to null.
 */
#include "foundation/xml/xml_node.h"

#include "foundation/core/error.h"
#include "foundation/strings/word_utils.h"
#include "foundation/xml/xml_text.h"

#include <algorithm>

namespace foundation {

TxmlNode::TxmlNode() = default;

TxmlNode::TxmlNode(const QString& name) : m_name(name) {}

TxmlNode::~TxmlNode()
{
    // References share this anchor, so nulling it makes them all report the node as gone.
    if (m_anchor)
        *m_anchor = nullptr;
    // Free the subtree without recursion, so that a deeply nested tree cannot
    // exhaust the stack.
    std::vector<std::unique_ptr<TxmlNode>> pending = std::move(m_nodes);
    while (!pending.empty()) {
        std::unique_ptr<TxmlNode> node = std::move(pending.back());
        pending.pop_back();
        node->m_parent = nullptr;
        // The grandchildren move to the pending list before `node` is destroyed, so its own
        // destructor finds no children. The call depth stays the same for ten levels or a million.
        for (auto& child : node->m_nodes)
            pending.push_back(std::move(child));
        node->m_nodes.clear();
    }
}

QString TxmlNode::Value() const
{
    Prepare();
    return m_value;
}

void TxmlNode::Prepare() const
{
    if (m_prepared)
        return;
    // The flag guards against double decoding: "&amp;lt;" must become "&lt;", and a second pass
    // would turn that into "<".
    m_prepared = true;
    m_value = TrimControls(XMLDecode(m_value));
    if (m_attr) {
        // Attribute values are trimmed before decoding, text after it. An encoded character at the
        // edge of an attribute value is thus out of reach of the trimming, while in text it is
        // not.
        for (TAttrRec& rec : *m_attr)
            rec.Value = XMLDecode(TrimControls(rec.Value));
    }
}

const TStrAttrHash* TxmlNode::Attr() const
{
    Prepare();
    return m_attr.get();
}

TStrAttrHash& TxmlNode::AttrStore()
{
    // Preparing first means that values added to the store later are taken as decoded text and are
    // not decoded again.
    Prepare();
    if (!m_attr)
        m_attr = std::make_unique<TStrAttrHash>();
    return *m_attr;
}

TxmlNodeRef TxmlNode::Ref() const
{
    // Created on the first request and then reused, so all references to a node watch the same
    // pointer. Nodes that are never referenced need no anchor.
    if (!m_anchor)
        m_anchor = std::make_shared<TxmlNode*>(const_cast<TxmlNode*>(this));
    return TxmlNodeRef(m_anchor);
}

QString TxmlNode::Path() const
{
    QString path = m_name;
    for (const TxmlNode* node = m_parent; node; node = node->m_parent)
        path = node->m_name + QLatin1Char('\\') + path;
    return path;
}

bool TxmlNode::Contains(const TxmlNode* node) const
{
    // Climbs from `node` to the root, so the cost depends on depth and not on the size of the
    // subtree. A null node gives false.
    for (; node; node = node->m_parent) {
        if (node == this)
            return true;
    }
    return false;
}

void TxmlNode::SetParent(TxmlNode* parent)
{
    if (parent == m_parent)
        return;
    if (!parent)
        throw Error(QStringLiteral("A node is detached with Detach, which hands over its ownership"));
    if (!m_parent)
        throw Error(QStringLiteral("A node without parent is owned outside the tree and cannot be moved by reference"));
    // Without this check the subtree would own itself and be cut off from the root.
    if (Contains(parent))
        throw Error(QStringLiteral("A node cannot be moved under itself or one of its own descendants"));
    // The two parents differ here, so releasing the node from one does not change the size of the
    // other, and the order in which the arguments are evaluated does not matter.
    parent->adopt(m_parent->release(this), parent->m_nodes.size());
}

TxmlNode* TxmlNode::adopt(std::unique_ptr<TxmlNode> node, std::size_t position)
{
    node->m_parent = this;
    // Taken before the move, which leaves `node` empty.
    TxmlNode* raw = node.get();
    m_nodes.insert(m_nodes.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
    return raw;
}

int TxmlNode::positionOf(const TxmlNode* child) const
{
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].get() == child)
            return static_cast<int>(i);
    }
    return -1;
}

// Gives null for a node that is not a direct child. The result carries the ownership, so a caller
// that ignores it frees the whole subtree; the Delete overloads rely on this.
std::unique_ptr<TxmlNode> TxmlNode::release(const TxmlNode* child)
{
    const int position = positionOf(child);
    if (position < 0)
        return nullptr;
    std::unique_ptr<TxmlNode> node = std::move(m_nodes[static_cast<std::size_t>(position)]);
    m_nodes.erase(m_nodes.begin() + position);
    node->m_parent = nullptr;
    return node;
}

static void checkIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EListError(index);
}

TxmlNode* TxmlNode::GetNodes(int index) const
{
    if (index < 0)
        checkIndex(index, Count());
    return index < Count() ? m_nodes[static_cast<std::size_t>(index)].get() : nullptr;
}

TxmlNode* TxmlNode::Add()
{
    return adopt(std::make_unique<TxmlNode>(), m_nodes.size());
}

TxmlNode* TxmlNode::Add(const QString& name)
{
    TxmlNode* node = adopt(std::make_unique<TxmlNode>(name), m_nodes.size());
    node->m_valid = false;
    return node;
}

TxmlNode* TxmlNode::Add(TxmlNode* node)
{
    node->SetParent(this);
    return node;
}

TxmlNode* TxmlNode::Add(std::unique_ptr<TxmlNode> node)
{
    if (node->m_parent)
        throw Error(QStringLiteral("Only a detached node can be handed over"));
    if (node->Contains(this))
        throw Error(QStringLiteral("A node cannot be moved under itself or one of its own descendants"));
    return adopt(std::move(node), m_nodes.size());
}

TxmlNode* TxmlNode::Insert(int index)
{
    // An index equal to Count() is allowed and appends.
    if (index != Count())
        checkIndex(index, Count());
    return adopt(std::make_unique<TxmlNode>(), static_cast<std::size_t>(index));
}

TxmlNode* TxmlNode::OpenNode(const QString& name)
{
    if (TxmlNode* node = FindNode(name))
        return node;
    return Add(name);
}

void TxmlNode::Delete(int index)
{
    checkIndex(index, Count());
    release(m_nodes[static_cast<std::size_t>(index)].get());
}

void TxmlNode::Delete(const QString& name)
{
    for (const auto& child : m_nodes) {
        if (sameText(child->m_name, name)) {
            // release erases from the vector being walked, so the loop has to end here; later
            // children of the same name stay.
            release(child.get());
            return;
        }
    }
}

void TxmlNode::Delete(TxmlNode* node)
{
    release(node);
}

std::unique_ptr<TxmlNode> TxmlNode::Detach()
{
    if (!m_parent)
        throw Error(QStringLiteral("A node without parent cannot be detached"));
    return m_parent->release(this);
}

void TxmlNode::Remove()
{
    Detach();  // the returned owner frees this node
}

void TxmlNode::Clear()
{
    // The children are freed when this local goes out of scope, at which point the node already
    // has none.
    std::vector<std::unique_ptr<TxmlNode>> children = std::move(m_nodes);
    m_nodes.clear();
    for (auto& child : children)
        child->m_parent = nullptr;
}

void TxmlNode::Move(int from, int to)
{
    checkIndex(from, Count());
    checkIndex(to, Count());
    std::unique_ptr<TxmlNode> node = std::move(m_nodes[static_cast<std::size_t>(from)]);
    // `to` is the final position, counted after the removal. Moving 0 to 2 in A B C D leaves B C D
    // and then gives B C A D. Both indices are checked before anything changes.
    m_nodes.erase(m_nodes.begin() + from);
    m_nodes.insert(m_nodes.begin() + to, std::move(node));
}

TxmlNode* TxmlNode::GetNextSibling() const
{
    if (!m_parent)
        return nullptr;
    // For the last child this asks for position Count(), for which GetNodes returns null.
    return m_parent->GetNodes(m_parent->positionOf(this) + 1);
}

TxmlNode* TxmlNode::GetPrevSibling() const
{
    if (!m_parent)
        return nullptr;
    const int position = m_parent->positionOf(this);
    // The first child must be caught here, since GetNodes throws for -1.
    return position > 0 ? m_parent->GetNodes(position - 1) : nullptr;
}

int TxmlNode::Index(bool sameName) const
{
    if (!m_parent)
        return -1;
    const int position = m_parent->positionOf(this);
    if (!sameName)
        return position;
    int count = 0;
    // Among the siblings A, B, a the third has index 1 with sameName, as one earlier name matches,
    // and 2 without it.
    for (int i = 0; i < position; ++i) {
        if (IsSameText(m_parent->m_nodes[static_cast<std::size_t>(i)]->m_name, m_name))
            ++count;
    }
    return count;
}

}  // namespace foundation
