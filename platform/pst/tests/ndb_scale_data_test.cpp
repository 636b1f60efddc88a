// A store past 2 GiB: Outlook's empty store with 2.1 GB of node data added,
// so that the file reaches its first FPMap (section 8192, at 0x7C004800) and
// crosses many FMaps. It must pass pstcheck and still open in libpff.

#include "platform/pst/ndb/node_database.h"
#include "platform/pst/ndb/write_transaction.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pst;
using namespace pst::ndb;

TEST(LargeStore, PastTheFirstFPMap)
{
    auto empty = testing_support::requireSharedFile("outlookpstrs_empty.pst");
    ASSERT_FALSE(empty.empty());
    testing_support::TempDir dir;
    auto path = dir / "large.pst";
    std::filesystem::copy_file(empty, path);

    constexpr std::size_t kNodeBlocks = 1024;  // 8 MiB a node: an XXBLOCK tree each
    constexpr std::uint32_t kNodes = 262;      // 2.19 GB in all
    {
        DiskFile file(path, DiskFile::Mode::ReadWrite);
        auto tx = WriteTransaction::open(file);
        NodeContent content;
        for (std::uint32_t i = 0; i < kNodes; ++i) {
            content.blocks.assign(kNodeBlocks, Bytes(kMaxBlockData, static_cast<std::byte>(i)));
            tx->putNode(NodeId::make(NodeType::Internal, 0x10000 + i), NodeId{}, content);
            if (i % 100 == 99)
                tx->commit();
        }
        tx->commit();
    }
    std::uint64_t size = std::filesystem::file_size(path);
    EXPECT_GT(size, 0x7C004800ull + 512);
    {
        auto db = NodeDatabase::open(path);
        EXPECT_EQ(db->header().root.fileEof, size);
        NodeContent last = db->readNode(NodeId::make(NodeType::Internal, 0x10000 + kNodes - 1));
        ASSERT_EQ(last.blocks.size(), kNodeBlocks);
        EXPECT_EQ(last.blocks.back(), Bytes(kMaxBlockData, static_cast<std::byte>(kNodes - 1)));
    }
    std::string output;
    EXPECT_EQ(testing_support::runProgram({testing_support::builtProgram("pstcheck").string(), path.string()}, &output),
              0)
        << output;
    EXPECT_EQ(testing_support::runProgram({"pffinfo", path.string()}, &output), 0) << output;
}
