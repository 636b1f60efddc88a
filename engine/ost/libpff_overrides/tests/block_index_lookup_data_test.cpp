// The engine's block index look-up gives libpff's own answers: every block the
// converter's walk of a file looks up is also looked up by the library, and
// the two must agree; so do the sub node look-ups the engine's index answers. Real files, a store deep enough for
// several levels of index pages, the shared damaged files and copies with bytes flipped.

#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/tests/model_walk.h"

#include "testing/damaged_copies.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;
using engine::BlockIndexCrossCheck;

namespace {

struct Checked {
    std::size_t answered = 0;
    std::size_t differed = 0;
    std::size_t subNodesDiffered = 0;  // of the sub node look-ups the index answered
};

Checked walkChecked(const fs::path& file)
{
    const BlockIndexCrossCheck check;
    const engine::SubNodeLookUpCrossCheck subNodes;
    (void)ost_test::walkModel(file);
    return {check.answered(), check.differed(), subNodes.differed()};
}

void expectLibraryAnswers(const fs::path& file, bool sound)
{
    SCOPED_TRACE(file.filename().string());
    const Checked checked = walkChecked(file);
    EXPECT_EQ(checked.differed, 0u) << "of " << checked.answered << " look-ups";
    EXPECT_EQ(checked.subNodesDiffered, 0u) << "sub node look-ups";
    if (sound) {
        EXPECT_GT(checked.answered, 0u) << "the look-up answered nothing: every block went to the library";
    }
}

}  // namespace

TEST(BlockIndexLookUpData, RealFilesGetTheLibrarysAnswers)
{
    ASSERT_TRUE(engine::checkedLibpffRelease());
    for (const fs::path& file : testing_support::realOstFiles())
        expectLibraryAnswers(file, true);
    for (const fs::path& file : testing_support::sharedPstFiles())
        expectLibraryAnswers(file, true);
}

TEST(BlockIndexLookUpData, ManyLevelsOfIndexPages)
{
    // 800 mails of two data blocks each: some 5,000 blocks, three levels of pages.
    testing_support::TempDir tmp;
    const fs::path store = tmp / "deep.pst";
    std::string output;
    ASSERT_EQ(
        testing_support::runProgram({testing_support::builtProgram("pstfill").string(), store.string(), "--folders",
                                     "3", "--messages", "800", "--attachment-bytes", "12000", "--seed", "7"},
                                    &output),
        0)
        << output;
    const Checked checked = walkChecked(store);
    EXPECT_EQ(checked.differed, 0u);
    EXPECT_GT(checked.answered, 4000u);
}

TEST(BlockIndexLookUpData, DamagedFilesGetTheLibrarysAnswers)
{
    for (const fs::path& file : testing_support::damagedPstFiles())
        expectLibraryAnswers(file, false);

    // Bytes flipped near the start, where the index pages of a small file
    // lie, and anywhere.
    testing_support::TempDir tmp;
    testing_support::forEachDamagedCopy(tmp.path(), {.flipRounds = 4, .nearStart = 2, .flips = 48, .seed = 20261217},
                                        [](const fs::path& copy) { expectLibraryAnswers(copy, false); });
}
