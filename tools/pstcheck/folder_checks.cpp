// Checks of the folders: every hierarchy-table row against the folder it
// lists, every folder's parent against the table that lists it, and the
// counts and subfolders flag of a folder against its own tables.

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "tools/pstcheck/check_registry.h"
#include "tools/pstcheck/row_match.h"

using namespace pst;
using namespace pst::ltp;
using namespace pst::ndb;

namespace pstcheck {

namespace {

// Compares three views of each normal folder: its own properties, its hierarchy and contents
// tables, and the parent ids of the nodes its hierarchy rows name. checkFolders drives this,
// handing a folder's open property context and hierarchy table to checkCounts before it goes
// through the rows. One Listings is shared by the whole pass and asked for unlisted folders only
// after the last one, when it is complete. An Error ends the work on one folder, becomes a
// finding, and lets the pass go on.
bool isFolder(NodeId nid)
{
    return nid.type() == NodeType::NormalFolder || nid.type() == NodeType::SearchFolder;
}

// The root folder is exempt because no folder above it has a hierarchy table that could list it.
bool isFolderBelowRoot(NodeId nid)
{
    return isFolder(nid) && nid != kNidRootFolder;
}

// The folder's property `tag` against what its tables say.
void expectCount(CheckContext& ctx, const std::string& where, const PropertyContext& folder, PropertyTag tag,
                 std::int64_t expected, const std::string& because)
{
    // A missing property counts as 0 or false, so a folder without subfolders may leave the flag
    // out. With 2 hierarchy rows and no flag, 1 is expected and 0 found, and the finding says
    // "found none".
    std::optional<PropertyValue> v = folder.find(tag);
    std::int64_t found = !v ? 0 : tag.type == PropertyType::Boolean ? v->asBoolean() : v->asInteger32();
    if (found != expected)
        ctx.report(
            where + ", property " + describeTag(tag) + ": expected " +
            (tag.type == PropertyType::Boolean ? std::string(expected ? "true" : "false") : std::to_string(expected)) +
            " (" + because + "), found " + (v ? describe(*v) : "none"));
}

// Counts and flag of one normal folder against its contents and hierarchy tables.
void checkCounts(CheckContext& ctx, NodeId folder, const PropertyContext& properties, const TableContext& hierarchy)
{
    const std::string where = "folder " + hex(folder.value);
    expectCount(ctx, where, properties, mapi::PidTagSubfolders, hierarchy.rowCount() > 0,
                std::to_string(hierarchy.rowCount()) + " rows in its hierarchy table");
    // A folder's tables share its index and differ in type only: folder 0x8082 (type 0x02, index
    // 0x404) has its contents table at 0x808E.
    const NodeId contentsId = NodeId::make(NodeType::ContentsTable, folder.index());
    if (!ctx.db().findNode(contentsId)) {
        ctx.report(where + ": no contents table " + hex(contentsId.value));
        return;
    }
    const NodeContent node = ctx.db().readNode(contentsId);
    const TableContext contents(node);
    std::int64_t unread = 0;
    for (std::size_t r = 0; r < contents.rowCount(); ++r) {
        // A row with no flags cell counts as unread. Three rows, one with the read bit, one
        // without it and one with no cell, give 2.
        std::optional<PropertyValue> flags = contents.cell(r, mapi::PidTagMessageFlags);
        if (!flags || !(flags->asInteger32() & mapi::kMessageFlagRead))
            ++unread;
    }
    expectCount(ctx, where, properties, mapi::PidTagContentCount, static_cast<std::int64_t>(contents.rowCount()),
                "rows in its contents table");
    expectCount(ctx, where, properties, mapi::PidTagContentUnreadCount, unread,
                "rows in its contents table without the read flag");
}

void checkFolders(CheckContext& ctx)
{
    const NodeDatabase& db = ctx.db();
    Listings listings;
    for (const NbtEntry& entry : db.listNodes()) {
        // Search folders get no counts of their own here; they are looked at only as rows of a
        // normal folder's hierarchy table.
        if (entry.nid.type() != NodeType::NormalFolder)
            continue;
        const std::string where = "folder " + hex(entry.nid.value);
        try {
            const NodeContent folderNode = db.readNode(entry.nid);
            const PropertyContext folder(folderNode);
            const NodeId hierarchyId = NodeId::make(NodeType::HierarchyTable, entry.nid.index());
            if (!db.findNode(hierarchyId)) {
                ctx.report(where + ": no hierarchy table " + hex(hierarchyId.value));
                // Without the table neither the subfolders flag nor any row can be compared, so
                // the contents counts of this folder are skipped too.
                continue;
            }
            const NodeContent tableNode = db.readNode(hierarchyId);
            const TableContext hierarchy(tableNode);
            checkCounts(ctx, entry.nid, folder, hierarchy);
            for (std::size_t r = 0; r < hierarchy.rowCount(); ++r) {
                const NodeId child{hierarchy.rowId(r)};
                const std::string row = "folder " + hex(child.value) + " (row " + std::to_string(r) +
                                        " of hierarchy table " + hex(hierarchyId.value) + ")";
                // Looked up before the type test so that the finding can tell a missing node from
                // one of the wrong type. Either way the row is left before readNode needs the
                // node.
                std::optional<NbtEntry> childEntry = db.findNode(child);
                if (!isFolder(child) || !childEntry) {
                    ctx.report(row + ": " + (childEntry ? "not a folder node" : "no such node"));
                    continue;
                }
                // Entered before the parent id is compared: a folder with a wrong parent is still
                // listed, and must not be reported as unlisted as well.
                listings.add(ctx, row, child, hierarchyId);
                if (childEntry->parent != entry.nid)
                    ctx.report(row + ": parent id " + hex(childEntry->parent.value) + ", expected " +
                               hex(entry.nid.value) + " whose hierarchy table lists it");
                // Outlook 2003 leaves the cells of a search folder's row out
                // (the spam search folder of testdata/pst2john_2003_*.pst).
                RowLeeway leeway;
                leeway.cellsOptional = child.type() == NodeType::SearchFolder;
                const NodeContent childNode = db.readNode(child);
                compareRowWithObject(row, hierarchy, r, PropertyContext(childNode), ctx, leeway);
            }
        } catch (const Error& e) {
            ctx.report(where + ": " + e.what());
        }
    }
    // A folder that failed before its rows were read has entered none of them, so its children can
    // turn up here in addition to its own finding.
    listings.reportUnlisted(ctx, isFolderBelowRoot, "hierarchy table");
}

}  // namespace

void addFolderChecks(std::vector<Check>& checks)
{
    checks.push_back({"folders", checkFolders});
}

}  // namespace pstcheck
