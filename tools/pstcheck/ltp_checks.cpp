// Checks of the lists, tables and properties layer: every node that holds a
// property context or a table context, picked by its node id type (a
// node's bytes cannot tell: raw data may begin like a heap), top-level nodes
// and the subnodes of those alike.

#include "tools/pstcheck/check_registry.h"

#include "platform/pst/ltp/ltp_check.h"

using namespace pst;
using namespace pst::ndb;

namespace pstcheck {

namespace {

enum class Form { Properties, Table, NameMap, Heap, Other };

constexpr NodeId kNidNameToIdMap{0x61};
// Of search contents table type, but a heap of client 0xAC in the Outlook
// files that have it (testdata: hughbe_*, javalibpst_*).
constexpr NodeId kSearchHeap{0x730};

Form formOf(NodeId nid)
{
    if (nid == kSearchHeap)
        return Form::Heap;
    if (nid == kNidMessageStore)
        return Form::Properties;
    if (nid == kNidNameToIdMap)
        return Form::NameMap;
    switch (nid.typeCode()) {
    case 0x02:  // folders, messages, attachments, search criteria ([MS-PST] 2.2.2.1)
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x08:
        return Form::Properties;
    case 0x0B:  // receive folder, outgoing queue, hierarchy, contents, search, attachment and recipient tables
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x16:  // undocumented table templates Outlook writes (0x6B6, 0x6D7, 0x6F8)
    case 0x17:
    case 0x18:
        return Form::Table;
    default:
        return Form::Other;  // raw data: queues, value streams, row matrices, internal maps
    }
}

void checkNode(CheckContext& ctx, const std::string& where, NodeId nid, const NodeContent& content)
{
    const Form form = formOf(nid);
    if (form != Form::Other && content.blocks.empty()) {
        ctx.report(where + ": no data, expected a " +
                   (form == Form::Table  ? "table context"
                    : form == Form::Heap ? "heap"
                                         : "property context"));
    } else {
        std::vector<std::string> found;
        if (form == Form::Properties)
            found = ltp::checkPropertyContext(content);
        else if (form == Form::Table)
            found = ltp::checkTableContext(content);
        else if (form == Form::NameMap)
            found = ltp::checkNameIdMap(content);
        else if (form == Form::Heap)
            found = ltp::checkHeap(content);
        if (found.empty() && form != Form::Other && ctx.strict())
            found = ltp::checkFillLevels(content);
        for (const std::string& f : found)
            ctx.report(where + ": " + f);
    }
    // The subnodes of raw data are raw data too: a contents table index's
    // (0x0A, Outlook 2003) have ids of table types and hold no heap. Only an
    // object's subnodes (a message's tables and attachments, a value's
    // storage) have the form their type says.
    if (form == Form::Other)
        return;
    for (const auto& [sub, subContent] : content.subnodes)
        checkNode(ctx, where + " subnode " + hex(sub), NodeId{sub}, subContent);
}

}  // namespace

void addListTableChecks(std::vector<Check>& checks)
{
    checks.push_back({"ltp", [](CheckContext& ctx) {
                          for (const NbtEntry& node : ctx.db().listNodes()) {
                              const std::string where = "node " + hex(node.nid.value);
                              try {
                                  checkNode(ctx, where, node.nid, ctx.db().readNode(node.nid));
                              } catch (const Error& e) {
                                  ctx.report(where + ": " + e.what());
                              }
                          }
                      }});
}

}  // namespace pstcheck
