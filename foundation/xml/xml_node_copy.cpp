// Deep copies, copying into a tree and merging trees.

#include "foundation/xml/xml_node.h"
#include "foundation/xml/xml_parser.h"

namespace foundation {

// Copies carry the type and the decoded text and values, and are prepared, so
// that a copied text is never decoded twice.
static void copyContent(const TxmlNode& from, TxmlNode& to)
{
    to.SetNodeType(from.NodeType());
    to.Prepare();
    to.SetValue(from.Value());
    if (const TStrAttrHash* attr = from.Attr())
        to.AttrStore().Assign(*attr);
}

static void appendCopies(const TxmlNode& from, TxmlNode& to)
{
    for (const auto& child : from.Nodes()) {
        TxmlNode* copy = to.Add();
        copy->SetName(child->Name());
        copy->SetValid(child->Valid());
        copyContent(*child, *copy);
        appendCopies(*child, *copy);
    }
}

std::unique_ptr<TxmlNode> TxmlNode::Clone() const
{
    auto copy = std::make_unique<TxmlNode>(m_name);
    copy->SetValid(m_valid);
    copyContent(*this, *copy);
    appendCopies(*this, *copy);
    return copy;
}

void TxmlNode::Assign(const TxmlNode& node)
{
    // Copy first when the trees overlap: the source may lie in the subtree that
    // is about to be freed, or hold this node among the children being copied.
    const std::unique_ptr<TxmlNode> source = Contains(&node) || node.Contains(this) ? node.Clone() : nullptr;
    const TxmlNode& from = source ? *source : node;
    Clear();
    m_name = from.Name();
    copyContent(from, *this);
    appendCopies(from, *this);
}

void TxmlNode::CopyNode(const TxmlNode& node, bool addNode)
{
    if (Contains(&node) || node.Contains(this)) {
        const std::unique_ptr<TxmlNode> source = node.Clone();
        CopyNode(*source, addNode);
        return;
    }
    if (!addNode) {
        for (const auto& child : node.Nodes())
            CopyNode(*child, true);
        return;
    }
    TxmlNode* target = FindNodeByAttr(node.Name(), QStringLiteral("Name"), node.GetValues(QStringLiteral("Name")));
    if (!target)
        target = Add(node.Name());
    copyContent(node, *target);
    for (const auto& child : node.Nodes())
        target->CopyNode(*child, true);
}

void TxmlNode::Merge(TxmlNode& node, const QString& attrName)
{
    std::size_t i = 0;
    while (i < node.Nodes().size()) {
        TxmlNode* child = node.Nodes()[i].get();
        if (TxmlNode* equal = FindNode(child, attrName)) {
            equal->Merge(*child, attrName);
            ++i;
        } else {
            child->SetParent(this);  // leaves node's list: the next child moves up
        }
    }
}

void TxmlNode::AddFile(const QString& fileName, const QString& attrName)
{
    const std::unique_ptr<TxmlNode> tree = LoadXMLFile(fileName);
    Merge(*tree, attrName);
}

}  // namespace foundation
