#pragma once
// A weak reference to an XML node: null once the node is freed. Views of
// nodes, node lists, bookmarks and the settings store's keys hold these, so a
// node freed behind their back is reported instead of being used. Single
// thread only, like the tree.

#include <memory>

namespace foundation {

class TxmlNode;

class TxmlNodeRef {
public:
    TxmlNodeRef() = default;
    TxmlNode* get() const { return m_anchor ? *m_anchor : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    // True when the reference was never set (as opposed to set and expired).
    bool isNull() const { return !m_anchor; }
    friend bool operator==(const TxmlNodeRef& a, const TxmlNodeRef& b) { return a.get() == b.get(); }

private:
    friend class TxmlNode;
    explicit TxmlNodeRef(std::shared_ptr<TxmlNode*> anchor) : m_anchor(std::move(anchor)) {}
    std::shared_ptr<TxmlNode*> m_anchor;
};

}  // namespace foundation
