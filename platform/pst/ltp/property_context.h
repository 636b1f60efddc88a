#pragma once
// Property context (PC, [MS-PST] 2.3.3): a node's properties as a BTH of
// property id -> type and value, the values inline (up to 4 bytes), in the heap
// or, beyond the largest heap item, in subnodes of the node.
//
// The read view checks the heap and the BTH when constructed; values are
// decoded on request. It borrows the NodeContent, which must outlive it.

#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/property_value.h"
#include "platform/pst/ndb/node_content.h"

#include <functional>
#include <optional>
#include <vector>

namespace pst::ltp {

class PropertyContext {
public:
    // Throws pst::Error (Corrupt) when the node holds no valid PC.
    explicit PropertyContext(const ndb::NodeContent& content);
    // The view borrows the content: a temporary would leave it dangling.
    explicit PropertyContext(ndb::NodeContent&&) = delete;

    struct Entry {
        PropertyTag tag;
        std::uint32_t valueHnid = 0;  // dwValueHnid: the value itself when inline
    };
    // Entries sorted by property id.
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<PropertyTag> tags() const;
    bool contains(PropertyId id) const { return entry(id) != nullptr; }

    // Throws pst::Error (Corrupt) when the value's storage is damaged.
    std::optional<PropertyValue> find(PropertyId id) const;
    std::optional<PropertyValue> find(PropertyTag tag) const;  // nullopt too when stored with another type
    // Throws pst::Error (NotFound) when absent.
    PropertyValue get(PropertyId id) const;
    PropertyValue get(PropertyTag tag) const;

    const Heap& heap() const { return m_heap; }

private:
    const Entry* entry(PropertyId id) const;
    PropertyValue decode(const Entry& e) const;

    const ndb::NodeContent& m_content;
    Heap m_heap;
    std::vector<Entry> m_entries;
};

// Where a PC or TC value of this type lives: in the 4-byte slot itself
// (PC: types of up to 4 bytes).
bool isInlineInPropertyContext(PropertyType type);

// Resolves an HNID to its bytes: a heap item, or the data of a subnode.
// Throws pst::Error (Corrupt) when neither holds it.
Bytes resolveHnid(const Heap& heap, const ndb::NodeContent& content, std::uint32_t hnid);

// Hands out NIDs for new subnodes (values too large for the heap, row
// matrices). Outlook takes them from the store's counter of type
// NID_TYPE_LTP, so the caller supplies them.
using SubnodeIdSource = std::function<std::uint32_t()>;

}  // namespace pst::ltp
