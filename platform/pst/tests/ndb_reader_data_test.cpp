// Reading every Outlook-written PST of the shared test files through the node
// database: header, both B-trees, and the content of every node.

#include "platform/pst/ndb/node_database.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace pst;
using namespace pst::ndb;

TEST(NodeDatabaseOnOutlookFiles, ReadsEveryNodeOfEveryFile)
{
    auto files = testing_support::sharedPstFiles();
    ASSERT_FALSE(files.empty()) << "no PST files in " << testing_support::sharedTestData();
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<NodeDatabase> db;
        ASSERT_NO_THROW(db = NodeDatabase::open(path));
        auto nodes = db->listNodes();
        EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end(),
                                   [](const NbtEntry& a, const NbtEntry& b) { return a.nid < b.nid; }));
        ASSERT_TRUE(db->findNode(kNidMessageStore).has_value());
        ASSERT_TRUE(db->findNode(kNidRootFolder).has_value());
        std::size_t bytes = 0;
        for (const NbtEntry& n : nodes) {
            try {
                NodeContent c = db->readNode(n.nid);
                bytes += c.dataSize();
                for (const Bytes& b : c.blocks)
                    EXPECT_LE(b.size(), Geometry::of(db->format()).maxBlockData());
            } catch (const Error& e) {
                ADD_FAILURE() << e.what();
            }
        }
        EXPECT_GT(bytes, 0u);
    }
}

TEST(NodeDatabaseOnOutlookFiles, DecodesHeapOnNodeBlocksInEveryEncoding)
{
    // The root folder's property context is a heap-on-node: after decoding,
    // its first block carries bSig 0xEC at offset 2 (MS-PST 2.3.1.2), whatever
    // bCryptMethod the file uses.
    for (const char* name :
         {"pst2john_2003_no_encryption.pst", "pst2john_2003_compressible_encryption.pst",
          "pst2john_2003_high_encryption.pst", "pstsdk_sample2_ansi.pst", "outlookpstrs_empty.pst"}) {
        SCOPED_TRACE(name);
        auto path = testing_support::requireSharedFile(name);
        ASSERT_FALSE(path.empty());
        auto db = NodeDatabase::open(path);
        NodeContent root = db->readNode(kNidRootFolder);
        ASSERT_FALSE(root.blocks.empty());
        ASSERT_GE(root.blocks[0].size(), 4u);
        EXPECT_EQ(std::to_integer<int>(root.blocks[0][2]), 0xEC);
    }
}
