/*
 * Checks the bounds and byte order of ByteReader and ByteWriter, and how a stream is cut into node
 * blocks.
 */
#include "platform/pst/bytes.h"
#include "platform/pst/ndb/node_content.h"

#include <gtest/gtest.h>

using namespace pst;

TEST(ByteReader, ReadsLittleEndianAndRefusesToReadPastTheEnd)
{
    const std::byte raw[] = {std::byte{0x01}, std::byte{0x02}, std::byte{0x03}, std::byte{0x04}, std::byte{0x05}};
    ByteReader in(raw, "test");
    EXPECT_EQ(in.u16(), 0x0201);
    EXPECT_EQ(in.u16(), 0x0403);
    try {
        // Four of the five bytes are consumed; the one left is too few for a u32.
        in.u32();
        FAIL() << "read past the end";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Corrupt);
        // The name given to the reader must appear in its errors.
        EXPECT_NE(std::string(e.what()).find("test"), std::string::npos);
    }
    EXPECT_EQ(in.position(), 4u);  // a failed read consumes nothing
}

TEST(ByteWriter, PatchesFieldsWrittenEarlier)
{
    ByteWriter out;
    out.u32(0);
    out.u64(0x1122334455667788ull);
    // Offset 1 is the second-lowest byte of the first u32, hence 0x0000be00.
    out.patchU8(1, 0xbe);
    ByteReader in(out.data());
    EXPECT_EQ(in.u32(), 0x0000be00u);
    EXPECT_EQ(in.u64(), 0x1122334455667788ull);
    // 4 + 8 bytes were written, so 12 is the first offset outside; patching never extends the
    // buffer.
    EXPECT_THROW(out.patchU8(12, 1), Error);
}

TEST(NodeContent, FromStreamSplitsIntoFullBlocks)
{
    Bytes data(ndb::kMaxBlockData * 2 + 5, std::byte{7});
    auto content = ndb::NodeContent::fromStream(data);
    ASSERT_EQ(content.blocks.size(), 3u);
    EXPECT_EQ(content.blocks[0].size(), ndb::kMaxBlockData);
    EXPECT_EQ(content.blocks[2].size(), 5u);
    EXPECT_EQ(content.joined(), data);
    // An empty stream gives no blocks, not one empty block.
    EXPECT_TRUE(ndb::NodeContent::fromStream({}).blocks.empty());
}
