#pragma once
// What the messaging checks share: a table row compared with the object it
// lists (a hierarchy row with its folder, a contents row with its message, an
// attachment row with its attachment), and property values as findings show them.

#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/table_context.h"
#include "tools/pstcheck/check_registry.h"

#include <functional>
#include <map>
#include <string>

namespace pstcheck {

// A value as a finding shows it: numbers in decimal, strings as UTF-8 in
// quotes, binary values in hex (cut short).
std::string describe(const pst::ltp::PropertyValue& value);
std::string describeTag(pst::ltp::PropertyTag tag);

// What a row may differ in from its object.
struct RowLeeway {
    bool cellsOptional = false;  // the row may leave out cells the object has
    // A cell that differs from the object's value yet is accepted.
    std::function<bool(pst::ltp::PropertyTag, const pst::ltp::PropertyValue& cell,
                       const pst::ltp::PropertyValue& object)>
        accepts;
};

// Reports, prefixed by `where`, every column of the row whose cell differs
// from the object's property of that tag, and every column the object has a
// property for but the row has no cell. Cells the object lacks are not
// findings: rows carry cells of their own (row id and version, the message
// status, replication cells).
void compareRowWithObject(const std::string& where, const pst::ltp::TableContext& table, std::size_t row,
                          const pst::ltp::PropertyContext& object, CheckContext& ctx, const RowLeeway& leeway = {});

// Which table lists each object (folder or message), to find objects listed
// twice or not at all.
class Listings {
public:
    // Notes that `table` lists `object`; reports it, prefixed by `where`,
    // when another table lists it already.
    void add(CheckContext& ctx, const std::string& where, pst::ndb::NodeId object, pst::ndb::NodeId table);
    // Reports every node `isKind` picks that no table lists; `what` names the
    // table its parent should list it in.
    void reportUnlisted(CheckContext& ctx, bool (*isKind)(pst::ndb::NodeId), const std::string& what) const;

private:
    std::map<std::uint32_t, std::uint32_t> m_tableOf;
};

}  // namespace pstcheck
