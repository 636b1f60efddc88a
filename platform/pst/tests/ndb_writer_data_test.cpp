// Writing into stores Outlook made: new nodes added to every Unicode PST of
// the shared test files leave the Outlook nodes as they were, pass pstcheck
// and still open in libpff; maps marked invalid are rebuilt from the B-trees.

#include "platform/pst/ndb/node_database.h"
#include "platform/pst/ndb/write_transaction.h"
#include "platform/pst/tests/ndb_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pst;
using namespace pst::ndb;

namespace {

Bytes readWhole(const std::filesystem::path& path)
{
    DiskFile file(path, DiskFile::Mode::Read);
    return file.readBytes(0, static_cast<std::size_t>(file.size()));
}

std::vector<std::filesystem::path> unicodeFiles()
{
    std::vector<std::filesystem::path> out;
    for (const auto& path : testing_support::sharedPstFiles()) {
        MemoryFile file(readWhole(path));
        if (NodeDatabase(file).format() == Format::Unicode)
            out.push_back(path);
    }
    return out;
}

TEST(WritingOutlookFiles, AddedNodesLeaveOutlooksNodesAndPassTheCheckers)
{
    auto files = unicodeFiles();
    ASSERT_GE(files.size(), 20u) << "shared test files missing in " << testing_support::sharedTestData();
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        MemoryFile file(readWhole(path));
        std::map<std::uint32_t, NodeContent> original;
        {
            NodeDatabase db(file);
            for (const NbtEntry& e : db.listNodes())
                original[e.nid.value] = db.readNode(e.nid);
        }
        {
            auto tx = WriteTransaction::open(file);
            EXPECT_FALSE(tx->repairedMaps());
            NodeContent big = ndb_test::contentOfSize(400000, 3);  // grows the file by a section
            big.subnodes[NodeId::make(NodeType::Ltp, 0x900).value] = ndb_test::contentOfSize(20000, 4);
            tx->putNode(tx->newNodeId(NodeType::Internal), NodeId{}, big);
            tx->putNode(tx->newNodeId(NodeType::Internal), NodeId{}, ndb_test::contentOfSize(10, 5));
            tx->commit();
        }
        NodeDatabase db(file);
        for (const auto& [nid, content] : original)
            EXPECT_EQ(db.readNode(NodeId{nid}), content) << "node " << hex(nid);
        EXPECT_EQ(db.listNodes().size(), original.size() + 2);
        EXPECT_EQ(ndb_test::pstcheckFindings(file.data()), "");

        testing_support::TempDir dir;
        auto copy = dir / "written.pst";
        std::ofstream(copy, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data().data()), static_cast<std::streamsize>(file.size()));
        std::string output;
        EXPECT_EQ(testing_support::runProgram({"pffinfo", copy.string()}, &output), 0) << output;
    }
}

// Rebuilt maps mark every page and block (pstcheck checks that) and free at
// least what Outlook had free: the rewritten B-trees are packed fuller, and
// Outlook keeps a little space taken that no B-tree refers to.
TEST(WritingOutlookFiles, MapsMarkedInvalidAreRebuilt)
{
    for (const auto& path : unicodeFiles()) {
        SCOPED_TRACE(path.filename().string());
        Bytes bytes = readWhole(path);
        MemoryFile original(bytes);
        Header header = NodeDatabase(original).header();
        header.root.amapValid = 0;
        MemoryFile file(bytes);
        file.write(0, header.encode());
        auto tx = WriteTransaction::open(file);
        EXPECT_TRUE(tx->repairedMaps());
        tx->commit();
        tx.reset();
        NodeDatabase db(file);
        EXPECT_GE(db.header().root.amapFree, NodeDatabase(original).header().root.amapFree);
        EXPECT_EQ(db.header().root.amapValid, kAMapValid);
        EXPECT_EQ(ndb_test::pstcheckFindings(file.data()), "");
    }
}

TEST(WritingOutlookFiles, AnsiFilesAreRefusedForWriting)
{
    auto path = testing_support::requireSharedFile("pstsdk_sample2_ansi.pst");
    ASSERT_FALSE(path.empty());
    MemoryFile file(readWhole(path));
    try {
        WriteTransaction::open(file);
        FAIL() << "an ANSI file was opened for writing";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Unsupported);
    }
}

}  // namespace
