// The engine's index of a message's sub nodes gives libpff's own answers:
// every sub node look-up it answers while the converter's walk reads a
// store of mails of many attachments (whose trees are indexed) is also put
// to the library's descent of the sub node tree, and the two must agree.
// The real and damaged files are checked with the block index look-ups
// (block_index_lookup_data_test.cpp).

#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/tests/model_walk.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;
using engine::SubNodeLookUpCrossCheck;

TEST(SubNodeLookUpData, MailsOfManyAttachmentsGetTheLibrarysAnswers)
{
    ASSERT_TRUE(engine::checkedLibpffRelease());
    testing_support::TempDir tmp;
    const fs::path store = tmp / "attachments.pst";
    std::string output;
    ASSERT_EQ(
        testing_support::runProgram({testing_support::builtProgram("pstfill").string(), store.string(), "--messages",
                                     "2", "--attachment-bytes", "16", "--attachments", "1500", "--seed", "11"},
                                    &output),
        0)
        << output;
    const std::size_t descentsBefore = engine::subNodeDescents();
    const SubNodeLookUpCrossCheck check;
    (void)ost_test::walkModel(store);
    EXPECT_EQ(check.differed(), 0u) << "of " << check.answered() << " look-ups";
    EXPECT_GT(check.answered(), 2900u) << "the index answered too few: the look-ups went to the descent";
    EXPECT_LT(engine::subNodeDescents() - descentsBefore, 600u);
}
