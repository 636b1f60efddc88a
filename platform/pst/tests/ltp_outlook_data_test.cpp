// The lists, tables and properties layer on Outlook-written files: every heap,
// PC, TC and name-to-id map passes the checks, known values read back, and
// every PC and TC rebuilt by our builders holds the same values.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/ndb/node_database.h"
#include "platform/pst/tests/ltp_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pst;
using namespace pst::ltp;
using pst::ltp::testing::SubnodeIds;

namespace {

// Returns null when the shared file is not available, so callers must assert on the result before
// using it.
std::unique_ptr<ndb::NodeDatabase> openShared(const std::string& name)
{
    auto path = testing_support::requireSharedFile(name);
    if (path.empty())
        return nullptr;
    return ndb::NodeDatabase::open(path);
}

// Calls fn on every node and, depth first, every subnode of the file.
void forEachContent(const ndb::NodeDatabase& db,
                    const std::function<void(std::uint32_t nid, const ndb::NodeContent&)>& fn)
{
    // The function calls itself through the captured reference, which a plain `auto` lambda could
    // not do.
    std::function<void(std::uint32_t, const ndb::NodeContent&)> walk = [&](std::uint32_t nid,
                                                                           const ndb::NodeContent& c) {
        fn(nid, c);
        for (const auto& [sub, content] : c.subnodes)
            walk(sub, content);
    };
    // The content read here lives only until walk returns, so fn must not keep references to it.
    for (const ndb::NbtEntry& n : db.listNodes())
        walk(n.nid.value, db.readNode(n.nid));
}

// Returns the client byte of the heap header, or 0 for data without a heap signature. The length
// is tested before bytes 2 and 3 are read, so empty and very short blocks also give 0.
std::uint8_t clientOf(const ndb::NodeContent& c)
{
    if (c.blocks.empty() || c.blocks[0].size() < 4 || c.blocks[0][2] != std::byte{kHeapSignature})
        return 0;
    return std::to_integer<std::uint8_t>(c.blocks[0][3]);
}

// The check for what the node holds: its heap's client, or nothing for data
// that is no heap.
std::vector<std::string> checkByClient(std::uint32_t nid, const ndb::NodeContent& c)
{
    // This must come before the switch: the name map is itself stored as a property context and
    // would otherwise get only the general check for those.
    if (nid == kNameMapNid)
        return checkNameIdMap(c);
    switch (clientOf(c)) {
    case 0:
        return {};
    case kClientProperties:
        return checkPropertyContext(c);
    case kClientTable:
        return checkTableContext(c);
    default:
        return checkHeap(c);
    }
}

// With a 16-byte record key the result has 4 + 16 + 4 = 24 bytes.
Bytes entryIdOf(std::uint32_t nid, ByteSpan recordKey)
{
    ByteWriter w;
    w.zeros(4);
    w.bytes(recordKey);
    w.u32(nid);
    return w.take();
}

}  // namespace

TEST(LtpOnOutlookFiles, EveryHeapTableAndMapPassesTheChecks)
{
    auto files = testing_support::sharedPstFiles();
    ASSERT_FALSE(files.empty()) << "no PST files in " << testing_support::sharedTestData();
    std::size_t pcs = 0;
    std::size_t tcs = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto db = ndb::NodeDatabase::open(path);
        forEachContent(*db, [&](std::uint32_t nid, const ndb::NodeContent& c) {
            for (const std::string& f : checkByClient(nid, c))
                ADD_FAILURE() << "node " << std::hex << nid << ": " << f;
            // Each comparison adds 0 or 1. Subnodes count as well, since the walk visits them.
            pcs += clientOf(c) == kClientProperties;
            tcs += clientOf(c) == kClientTable;
        });
    }
    // The lower bounds make the test fail if the walk or clientOf stops finding nodes, in which
    // case there would be nothing to check and no findings.
    EXPECT_GT(pcs, 1000u);
    EXPECT_GT(tcs, 1000u);
}

TEST(LtpOnOutlookFiles, ReadsTheMessageStoreOfTheEmptyStore)
{
    auto db = openShared("outlookpstrs_empty.pst");
    ASSERT_TRUE(db);
    const ndb::NodeContent content = db->readNode(ndb::kNidMessageStore);
    PropertyContext pc(content);
    EXPECT_EQ(pc.entries().size(), 13u);
    EXPECT_EQ(pc.get(mapi::PidTagDisplayName).asString(), u"Empty");
    EXPECT_EQ(pc.get(mapi::PidTagValidFolderMask).asInteger32(), 0xC9);
    EXPECT_TRUE(pc.get(PropertyTag{0x6633, PropertyType::Boolean}).asBoolean());
    EXPECT_EQ(pc.get(mapi::PidTagReplFlags).asInteger32(), 0);
    // Folder entry ids: 4 zero bytes, the store's record key, the folder NID.
    Bytes recordKey = pc.get(mapi::PidTagRecordKey).data();
    // The key goes into both expected entry ids below, so its length is settled first.
    ASSERT_EQ(recordKey.size(), 16u);
    // 0x8022 is the folder that the hierarchy table test finds under the name "Top of Outlook data
    // file".
    EXPECT_EQ(pc.get(mapi::PidTagIpmSubtreeEntryId).data(), entryIdOf(0x8022, recordKey));
    EXPECT_EQ(pc.get(PropertyTag{0x35E3, PropertyType::Binary}).data(), entryIdOf(0x8062, recordKey));
    EXPECT_EQ(pc.get(mapi::PidTagReplVersionhistory).data().size(), 24u);
}

TEST(LtpOnOutlookFiles, ReadsTheHierarchyTableOfTheRootFolder)
{
    auto db = openShared("outlookpstrs_empty.pst");
    ASSERT_TRUE(db);
    // 0x12D is (9 << 5) | 0x0D: the index 9 of the root folder, NID 0x122, with the type of a
    // hierarchy table.
    const ndb::NodeContent content = db->readNode(ndb::NodeId{0x12D});
    TableContext tc(content);
    EXPECT_EQ(tc.columns().size(), 13u);
    // 0x37 is 55 bytes: eleven cells of 4 bytes, one of 8 for the change number, one of 1 for the
    // subfolders flag, and 2 bytes of bitmap with a bit for each of the 13 columns.
    EXPECT_EQ(tc.rowSize(), 0x37u);
    ASSERT_EQ(tc.rowCount(), 4u);
    struct Row {
        std::uint32_t id;
        std::u16string name;
        bool subfolders;
        std::int32_t version;
    };
    for (const Row& r :
         {Row{0x8022, u"Top of Outlook data file", true, 0x0F}, Row{0x8042, u"Search Root", false, 6},
          Row{0x2223, u"SPAM Search Folder 2", false, 0x0C}, Row{0x8082, u"IPM_COMMON_VIEWS", false, 0x11}}) {
        SCOPED_TRACE(r.id);
        // Rows are looked up by id, so the order in which the table stores them does not matter
        // here.
        auto index = tc.rowIndex(r.id);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(tc.cell(*index, mapi::PidTagDisplayName)->asString(), r.name);
        EXPECT_EQ(tc.cell(*index, mapi::PidTagSubfolders)->asBoolean(), r.subfolders);
        EXPECT_EQ(tc.cell(*index, mapi::PidTagContentCount)->asInteger32(), 0);
        EXPECT_EQ(tc.cell(*index, mapi::PidTagLtpRowVer)->asInteger32(), r.version);
        // A cell that was never set reads back as no value, which is not the same as an empty
        // string.
        EXPECT_FALSE(tc.cell(*index, mapi::PidTagContainerClass).has_value());
    }
    // Our layout of the same columns in Outlook's order is Outlook's layout.
    TableContextBuilder ours({mapi::PidTagDisplayName, mapi::PidTagContentCount, mapi::PidTagContentUnreadCount,
                              mapi::PidTagSubfolders, mapi::PidTagReplItemid, mapi::PidTagReplChangenum,
                              mapi::PidTagReplVersionhistory, mapi::PidTagReplFlags, mapi::PidTagContainerClass,
                              PropertyTag{0x6635, PropertyType::Integer32},
                              PropertyTag{0x6636, PropertyType::Integer32}});
    // The builder is given eleven tags while the table has 13 columns, so they match only if the
    // builder adds the row id and row version columns itself.
    EXPECT_EQ(ours.columns(), tc.columns());
}

TEST(LtpOnOutlookFiles, ReadsTheNameMapOfTheEmptyStoreExactly)
{
    auto db = openShared("outlookpstrs_empty.pst");
    ASSERT_TRUE(db);
    const ndb::NodeContent content = db->readNode(ndb::NodeId{kNameMapNid});
    PropertyContext pc(content);
    NameIdMap map(pc);
    // The ids run on from 0x8000, so 35 names end at 0x8022, the last one looked up below.
    ASSERT_EQ(map.size(), 35u);
    const Guid internetHeaders = PS_INTERNET_HEADERS;
    struct Known {
        PropertyId id;
        PropertyName name;
    };
    for (const Known& k :
         {Known{0x8000, PropertyName::numeric(PSETID_Appointment, 0x8205)},
          Known{0x8009, PropertyName::named(internetHeaders, u"content-class")},
          Known{0x800A, PropertyName::named(PS_PUBLIC_STRINGS, u"DRMLicense")},
          Known{0x800D, PropertyName::numeric(PSETID_Common, 0x8580)},
          Known{0x800F,
                PropertyName::named(PS_PUBLIC_STRINGS, u"urn:schemas-microsoft-com:office:outlook#storetypeprivate")},
          Known{0x8013, PropertyName::named(PS_PUBLIC_STRINGS, u"Keywords")},
          Known{0x8022, PropertyName::numeric(PSETID_Common, 0x8552)}}) {
        SCOPED_TRACE(k.id);
        // The lookup is tested both ways, from name to id and from id to name.
        EXPECT_EQ(map.find(k.name), k.id);
        ASSERT_NE(map.name(k.id), nullptr);
        EXPECT_EQ(*map.name(k.id), k.name);
    }

    // Written again, the map has Outlook's GUID and entry streams and buckets
    // byte for byte (the string stream differs only in its padding bytes,
    // which Outlook leaves unset).
    const ndb::NodeContent rebuilt = map.build();
    PropertyContext again(rebuilt);
    // The loop follows the original's entries, so it cannot notice extra ones in the rebuilt map;
    // the comparison of the entry counts after it does that.
    for (const PropertyContext::Entry& e : pc.entries()) {
        SCOPED_TRACE(e.tag.value());
        if (e.tag == mapi::PidTagNameidStreamString)
            EXPECT_EQ(again.get(e.tag).data().size(), pc.get(e.tag).data().size());
        else
            EXPECT_EQ(again.get(e.tag), pc.get(e.tag));
    }
    EXPECT_EQ(again.entries().size(), pc.entries().size());
    // Only the size of the string stream was compared above, so the names themselves are compared
    // here, after decoding.
    EXPECT_EQ(NameIdMap(again).names(), map.names());
}

TEST(LtpOnOutlookFiles, EveryPcAndTcRebuiltHoldsTheSameValues)
{
    auto files = testing_support::sharedPstFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto db = ndb::NodeDatabase::open(path);
        forEachContent(*db, [&](std::uint32_t nid, const ndb::NodeContent& c) {
            SCOPED_TRACE(nid);
            // Each node gets its own counter, since the new subnode ids need to be unique only
            // within that node.
            SubnodeIds ids;
            if (clientOf(c) == kClientProperties) {
                PropertyContext pc(c);
                const ndb::NodeContent rebuilt = PropertyContextBuilder::from(pc, ids.source()).build();
                EXPECT_TRUE(checkFillLevels(rebuilt).empty());
                PropertyContext back(rebuilt);
                // A failed ASSERT returns from this lambda only, so the walk goes on to the next
                // node. With equal tags, each lookup in the loop below has an entry to find on
                // both sides.
                ASSERT_EQ(back.tags(), pc.tags());
                for (const PropertyContext::Entry& e : pc.entries())
                    EXPECT_EQ(back.get(e.tag.id), pc.get(e.tag.id)) << std::hex << e.tag.value();
            } else if (clientOf(c) == kClientTable) {
                TableContext tc(c);
                const ndb::NodeContent rebuilt = TableContextBuilder::from(tc, ids.source()).build();
                EXPECT_TRUE(checkTableContext(rebuilt).empty());
                TableContext back(rebuilt);
                ASSERT_EQ(back.columns(), tc.columns());
                // Equal row indexes put each row id at the same position in both tables, which
                // allows the cells to be compared by row number below. The comparison also covers
                // missing cells: one without a value must still have none after the rebuild.
                ASSERT_EQ(back.rowIndexEntries(), tc.rowIndexEntries());
                for (std::size_t r = 0; r < tc.rowCount(); ++r)
                    for (const ColumnDescriptor& col : tc.columns())
                        EXPECT_EQ(back.cell(r, col), tc.cell(r, col))
                            << "row " << r << std::hex << " " << col.tag.value();
            }
        });
    }
}
