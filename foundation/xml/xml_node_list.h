#pragma once
// A snapshot list of nodes, as handed out by TxmlNode::List. It holds weak
// references, so a node freed after the snapshot reads as null.

#include "foundation/xml/xml_node_ref.h"

#include <memory>
#include <vector>

namespace foundation {

class TxmlNodeList {
public:
    void append(const TxmlNodeRef& node) { m_list.push_back(node); }
    // The node at that position (null once freed); throws Error for a
    // position outside the list.
    TxmlNode* GetNode(int index) const;
    int Count() const { return static_cast<int>(m_list.size()); }

private:
    std::vector<TxmlNodeRef> m_list;
};

using IxmlNodeList = std::shared_ptr<TxmlNodeList>;

}  // namespace foundation
