#pragma once
// Builds the node data of a property context ([MS-PST] 2.3.3): properties are
// set and removed in memory, build() lays out the heap, the BTH and the
// subnodes of values larger than the largest heap item. A heap that would
// take more pages than libpff reads sends its largest values to subnodes too.
//
// build() returns only the PC's own subnodes (its large values); subnodes
// that other structures hang under the same node (recipient and attachment
// tables, attachments) are the caller's to add.

#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/property_value.h"
#include "platform/pst/ndb/node_content.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace pst::ltp {

class PropertyContextBuilder {
public:
    explicit PropertyContextBuilder(SubnodeIdSource newSubnodeId = {});
    // Starts from the properties of an existing PC; large values keep their subnode ids.
    static PropertyContextBuilder from(const PropertyContext& pc, SubnodeIdSource newSubnodeId = {});

    // Throws pst::Error (Invalid) when the tag's type differs from the value's.
    void set(PropertyTag tag, PropertyValue value);
    // A binary value the caller writes into subnode `nid` itself (data
    // streamed into the file ahead of its node): the PC names that subnode
    // for the property and build() leaves the subnode to the caller.
    void setInSubnode(PropertyTag tag, std::uint32_t nid);
    bool remove(PropertyId id);
    const PropertyValue* find(PropertyId id) const;
    // The values by id, each with its tag; the builder is left empty.
    std::vector<std::pair<PropertyTag, PropertyValue>> takeValues() &&;
    std::size_t size() const { return sorted().size(); }

    // Throws pst::Error (Invalid) when a value needs a subnode and no id source was given.
    ndb::NodeContent build();
    // Sets a value held inline (4 bytes or fewer) of a property that `built`,
    // the output of the last build(), holds, and writes it into `built` as
    // well: an inline value never changes the layout, so `built` is then what
    // another build() would give, at a fraction of its cost. Throws
    // pst::Error (Invalid) for a value not held inline or not in `built`.
    void setLaidOut(PropertyTag tag, PropertyValue value, ndb::NodeContent& built);

private:
    // Whether the value goes into the heap in this layout.
    bool inHeap(PropertyId id, const PropertyValue& value) const;
    ndb::NodeContent layOut();
    using Values = std::vector<std::pair<PropertyId, PropertyValue>>;
    // The values by id, each id once (the last one set).
    const Values& sorted() const;
    Values& sorted();

    // Appended as set and sorted when next read: a message sets a hundred
    // values in no order, and one sort costs less than a node per value.
    mutable Values m_values;
    mutable bool m_sorted = true;
    std::map<PropertyId, std::uint32_t> m_subnodeIds;
    std::map<PropertyId, std::uint32_t> m_callerSubnodes;  // setInSubnode's
    std::set<PropertyId> m_spilled;                        // small values build() moved out of a full heap
    SubnodeIdSource m_newSubnodeId;
};

}  // namespace pst::ltp
