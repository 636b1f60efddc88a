/*
 * Checks a newly written store against an empty one made by Outlook, and then with other PST
 * readers. The comparison goes from coarse to fine: the node ids must be equal, then each node's
 * shape, then the values of the store node and of the name map. Shapes are built as text, so a
 * mismatch shows directly what differs.
 */
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/messaging/store_template.h"
#include "platform/pst/ndb/node_database.h"
#include "platform/pst/tests/ndb_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace pst;
using testing_support::TempDir;

namespace {

// Writes through the node layer alone, without a Store object. The transaction and the file are
// closed on return, so the returned path can be opened at once, as the callers do.
std::filesystem::path writeEmptyStore(const std::filesystem::path& path, const std::u16string& name)
{
    ndb::DiskFile file(path, ndb::DiskFile::Mode::Create);
    auto tx = ndb::WriteTransaction::create(file);
    messaging::writeNewStore(*tx, messaging::StoreIdentity::fresh(name));
    tx->commit();
    return path;
}

// What must agree between two stores for one node: its type, parent, and
// the tags of its properties or table columns with the table's row ids.
std::string shapeOf(const ndb::NodeDatabase& db, const ndb::NbtEntry& e)
{
    // The hex setting stays on for the whole stream, so counts, row ids and sizes are in hex as
    // well: 16 subnodes read as "10".
    std::ostringstream out;
    out << std::hex << "parent " << e.parent.value;
    ndb::NodeContent content = db.readNode(e.nid);
    out << " subnodes " << content.subnodes.size();
    // A node without data has no heap to open, so its parent and subnode count are all there is to
    // compare.
    if (content.blocks.empty())
        return out.str() + " empty";
    try {
        ltp::Heap heap(content);
        if (heap.clientSignature() == ltp::kClientProperties) {
            out << " properties";
            for (const auto& tag : ltp::PropertyContext(content).tags())
                out << " " << tag.value();
        } else if (heap.clientSignature() == ltp::kClientTable) {
            ltp::TableContext tc(content);
            out << " columns";
            for (const auto& c : tc.columns())
                out << " " << c.tag.value();
            out << " rows";
            std::vector<std::uint32_t> ids;
            for (std::size_t r = 0; r < tc.rowCount(); ++r)
                ids.push_back(tc.rowId(r));
            // Sorted so that only the set of rows counts, not the order in which each store wrote
            // them.
            std::sort(ids.begin(), ids.end());
            for (auto id : ids)
                out << " " << id;
        } else {
            // The cast makes the signature print as a number rather than as a character.
            out << " heap " << int(heap.clientSignature()) << " size " << content.dataSize();
        }
    } catch (const Error&) {
        // Not every node holds a heap. One that fails to parse is compared by its size, added to
        // whatever was written before the error.
        out << " raw size " << content.dataSize();
    }
    return out.str();
}

}  // namespace

TEST(NewStore, MatchesOutlooksEmptyStoreNodeByNode)
{
    auto outlookFile = testing_support::requireSharedFile("outlookpstrs_empty.pst");
    ASSERT_FALSE(outlookFile.empty());
    TempDir dir;
    auto ours = ndb::NodeDatabase::open(writeEmptyStore(dir / "Empty.pst", u"Empty"));
    auto outlook = ndb::NodeDatabase::open(outlookFile);

    auto ourNodes = ours->listNodes();
    auto outlookNodes = outlook->listNodes();
    // Pins the sample itself, so that a different file under this name is noticed before anything
    // is compared with it.
    ASSERT_EQ(outlookNodes.size(), 47u);
    std::vector<std::uint32_t> ourIds, outlookIds;
    for (const auto& e : ourNodes)
        ourIds.push_back(e.nid.value);
    for (const auto& e : outlookNodes)
        outlookIds.push_back(e.nid.value);
    // The loop below walks both lists with one index, so it must not run unless the ids agree in
    // number and order.
    ASSERT_EQ(ourIds, outlookIds);
    for (std::size_t i = 0; i < ourNodes.size(); ++i) {
        SCOPED_TRACE("node 0x" + pst::hex(ourIds[i]));
        EXPECT_EQ(shapeOf(*ours, ourNodes[i]), shapeOf(*outlook, outlookNodes[i]));
    }

    // The store's values, but for what identifies one store.
    const ndb::NodeContent ourStoreNode = ours->readNode(messaging::NID_MESSAGE_STORE);
    const ndb::NodeContent outlookStoreNode = outlook->readNode(messaging::NID_MESSAGE_STORE);
    ltp::PropertyContext ourStore(ourStoreNode);
    ltp::PropertyContext outlookStore(outlookStoreNode);
    // These ids are left out of the value comparison only; their presence is still checked, since
    // the shapes above list every tag of the store node.
    const std::set<ltp::PropertyId> identifying = {0x0E34, 0x0FF9, 0x35E0, 0x35E3, 0x35E6, 0x35E7};
    // Going through Outlook's tags is enough: a property that only our store had would already
    // differ in the node's shape.
    for (const auto& tag : outlookStore.tags()) {
        if (!identifying.count(tag.id)) {
            EXPECT_EQ(ourStore.get(tag), outlookStore.get(tag)) << "property 0x" << pst::hex(tag.value());
        }
    }
    // The display name is not among the ids left out, so the name given to the new store has to
    // match the one in Outlook's file.
    EXPECT_EQ(ourStore.get(mapi::PidTagDisplayName).asString(), u"Empty");
    // Outlook's own name-to-id map, name for name.
    const ndb::NodeContent ourMapNode = ours->readNode(messaging::NID_NAME_TO_ID_MAP);
    const ndb::NodeContent outlookMapNode = outlook->readNode(messaging::NID_NAME_TO_ID_MAP);
    ltp::PropertyContext ourMapPc(ourMapNode);
    ltp::PropertyContext outlookMapPc(outlookMapNode);
    // Compared as sequences, so each name must also stand at the same position in both maps.
    EXPECT_EQ(ltp::NameIdMap(ourMapPc).names(), ltp::NameIdMap(outlookMapPc).names());
    // The streams and buckets alike; Outlook leaves stale bytes in the string
    // stream's alignment padding, so that one is compared through the names.
    for (const auto& tag : outlookMapPc.tags()) {
        if (tag != mapi::PidTagNameidStreamString) {
            EXPECT_EQ(ourMapPc.get(tag), outlookMapPc.get(tag)) << "property 0x" << pst::hex(tag.value());
        }
    }
}

TEST(NewStore, PassesPstcheckAndTheOtherReaders)
{
    TempDir dir;
    auto file = writeEmptyStore(dir / "new store.pst", u"new store");
    std::string output;
    // The project's own checker is run from the build, the other programs by bare name. Each call
    // takes its arguments as a list, so the space in the file name needs no quoting.
    EXPECT_EQ(testing_support::runProgram({testing_support::builtProgram("pstcheck").string(), file.string()}, &output),
              0)
        << output;
    EXPECT_EQ(testing_support::runProgram({"pffinfo", file.string()}, &output), 0) << output;
    // Success alone does not show what pffinfo took the file for, so its description is checked
    // too.
    EXPECT_NE(output.find("Personal Storage Tables (PST)"), std::string::npos) << output;
    const auto exportDir = dir / "export";
    EXPECT_EQ(testing_support::runProgram({"pffexport", "-q", "-t", exportDir.string(), file.string()}, &output), 0)
        << output;
    // The output goes to the temporary directory itself, which already exists.
    EXPECT_EQ(testing_support::runProgram({"readpst", "-o", dir.path().string(), "-te", file.string()}, &output), 0)
        << output;
}
