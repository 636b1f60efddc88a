// Finding nodes by name, path, attribute and selector.

#include "foundation/core/error.h"
#include "foundation/strings/word_utils.h"
#include "foundation/xml/xml_node.h"
#include "foundation/xml/xml_node_list.h"
#include "foundation/xml/xml_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace foundation {

// The range is checked while the index is still signed, since -1 cast to size_t would become the
// largest value. The entry is a weak reference, so a valid position can still give null.
TxmlNode* TxmlNodeList::GetNode(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return m_list[static_cast<std::size_t>(index)].get();
}

static QStringList pathParts(const QString& path)
{
    // Leading, doubled and trailing separators vanish: "\Root\\Item\" gives Root and Item.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

TxmlNode* TxmlNode::FindNode(const QString& name, TFindNodeOptions options) const
{
    // An empty name means this node itself, not a failed search.
    if (name.isEmpty())
        return const_cast<TxmlNode*>(this);
    for (const auto& child : m_nodes) {
        if (sameText(child->Name(), name))
            return child.get();
    }
    // Direct children were all tried above, so one of them wins over a deeper match under an
    // earlier sibling. Below that the search goes depth first, one subtree after another.
    if (options == TFindNodeOptions::fnRecursive) {
        for (const auto& child : m_nodes) {
            if (TxmlNode* found = child->FindNode(name, options))
                return found;
        }
    }
    return nullptr;
}

// Steps through the children of one name: start with index -1 and pass the same variable again.
// With children A, B, A a search for A sets 0, then 2, then returns null and leaves index at 2.
// The max keeps values below -1 from reaching the vector.
TxmlNode* TxmlNode::FindNode(const QString& name, int& index) const
{
    for (int i = std::max(index + 1, 0); i < Count(); ++i) {
        if (sameText(m_nodes[static_cast<std::size_t>(i)]->Name(), name)) {
            index = i;
            return m_nodes[static_cast<std::size_t>(i)].get();
        }
    }
    return nullptr;
}

bool TxmlNode::IsName(const QString& name) const
{
    return sameText(m_name, name);
}

// Walks one part at a time and takes the node FindNode gives, without going back to try a second
// node of the same name. With create, missing parts are added from the first gap on. A path
// without parts gives null even then.
TxmlNode* TxmlNode::GetNode(const QString& path, bool create)
{
    const QStringList parts = pathParts(path);
    if (parts.isEmpty())
        return nullptr;
    TxmlNode* node = this;
    for (const QString& part : parts) {
        TxmlNode* child = node->FindNode(part);
        if (!child) {
            if (!create)
                return nullptr;
            child = node->Add();
            child->SetName(part);
        }
        node = child;
    }
    return node;
}

TxmlNode* TxmlNode::GetNode(const QString& path) const
{
    // Casting const away changes nothing in the tree here, because create is false and no node is
    // added.
    return const_cast<TxmlNode*>(this)->GetNode(path, false);
}

// The last part of the path filters by name and the parts before it lead to the parent. "A\B" with
// Id and 3 resolves A, then returns its first child B whose Id is 3. An empty path accepts a child
// of this node with any name.
TxmlNode* TxmlNode::GetNodeAttr(const QString& path, const QString& attribute, const QString& value) const
{
    QStringList parts = pathParts(path);
    const QString last = parts.isEmpty() ? QString() : parts.takeLast();
    const TxmlNode* node = parts.isEmpty() ? this : GetNode(parts.join(QLatin1Char('\\')));
    if (!node)
        return nullptr;
    for (const auto& child : node->m_nodes) {
        if ((last.isEmpty() || sameText(child->Name(), last)) && IsSameText(child->GetValues(attribute), value))
            return child.get();
    }
    return nullptr;
}

// Looks at direct children only; an empty name accepts any name. A child without attributes reads
// as an empty value, so it matches when value is empty. CopyNode relies on this to pair nodes that
// have no Name.
TxmlNode* TxmlNode::FindNodeByAttr(const QString& name, const QString& attribute, const QString& value) const
{
    for (const auto& child : m_nodes) {
        if ((name.isEmpty() || IsSameText(child->Name(), name)) &&
            sameAsciiWithoutAmpersands(child->GetValues(attribute), value))
            return child.get();
    }
    return nullptr;
}

// Every name=value line of the selector holds for the node (ampersands and
// ASCII letter case ignored); an empty selector matches every node.
static bool matchesSelector(const TxmlNode& node, const QString& selector)
{
    const QStringList lines = selector.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Only the first "=" separates, so "Name=a=b" asks for the value "a=b". A line without "="
        // asks for an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!sameAsciiWithoutAmpersands(node.GetValues(name), value))
            return false;
    }
    return true;
}

// Because the value becomes part of a selector, a line break in it starts a further condition:
// Name with "a", a line break and "Id=3" needs both Name=a and Id=3.
TxmlNode* TxmlNode::FindNodeByAttr2(const QString& name, const QString& attribute, const QString& value) const
{
    const QString selector = attribute + QLatin1Char('=') + value;
    for (const auto& child : m_nodes) {
        if ((name.isEmpty() || IsSameText(child->Name(), name)) && matchesSelector(*child, selector))
            return child.get();
    }
    return nullptr;
}

// Tests all direct children before going into the first subtree; the node it is called on is not
// tested itself.
TxmlNode* TxmlNode::FindNodeByAttrRecursive(const QString& name, const QString& attribute, const QString& value) const
{
    if (TxmlNode* found = FindNodeByAttr2(name, attribute, value))
        return found;
    for (const auto& child : m_nodes) {
        if (TxmlNode* found = child->FindNodeByAttrRecursive(name, attribute, value))
            return found;
    }
    return nullptr;
}

// Unlike in FindNodeByAttr2, an empty name is no wildcard here.
TxmlNode* TxmlNode::FindNode(const QString& name, const QString& selector) const
{
    for (const auto& child : m_nodes) {
        if (IsSameText(child->Name(), name) && matchesSelector(*child, selector))
            return child.get();
    }
    return nullptr;
}

// Two nodes are equal for Merge when neither has attributes, or their values
// of `attrName` agree, or (without a name) they hold the same attributes.
static bool sameAttributes(const TxmlNode& a, const TxmlNode& b, const QString& attrName)
{
    const TStrAttrHash* first = a.Attr();
    const TStrAttrHash* second = b.Attr();
    if (!first && !second)
        return true;
    // With a name given, that value alone decides, even when one side has no attributes and so
    // reads as empty.
    if (!attrName.isEmpty())
        return sameAsciiWithoutAmpersands(a.GetValues(attrName), b.GetValues(attrName));
    // Equal counts come first so that looking up one side's names in the other is enough. A=1, B=2
    // equals B=2, A=1 in either order, while A=1, C=2 fails at B.
    if (!first || !second || first->Count() != second->Count())
        return false;
    for (const TAttrRec& rec : *first) {
        const TAttrRec* other = second->GetAttr(rec.Name);
        if (!other || !sameAsciiWithoutAmpersands(rec.Value, other->Value))
            return false;
    }
    return true;
}

TxmlNode* TxmlNode::FindNode(const TxmlNode* node, const QString& attrName) const
{
    for (const auto& child : m_nodes) {
        if (sameAsciiWithoutAmpersands(child->Name(), node->Name()) && sameAttributes(*child, *node, attrName))
            return child.get();
    }
    return nullptr;
}

// Adds a child before its descendants, so the list is in document order, and descends into
// matching children as well.
static void collect(const TxmlNode& node, const QString& name, bool recursive, TxmlNodeList& list)
{
    for (const auto& child : node.Nodes()) {
        if (sameText(child->Name(), name))
            list.append(child->Ref());
        if (recursive)
            collect(*child, name, recursive, list);
    }
}

IxmlNodeList TxmlNode::List(const QString& name, bool recursive) const
{
    auto list = std::make_shared<TxmlNodeList>();
    collect(*this, name, recursive, *list);
    return list;
}

}  // namespace foundation
