/*
 * Runs the packing of converted files and the copying of file times on real files in a temporary
 * directory. The fixture writes two outputs, one of them in a subfolder, and sets their folder as
 * the destination. PackFiles changes the list it is given: after success both the list and the
 * packed files are gone, after a failure both are still there.
 */
#include "engine/converter/pack_files.h"

#include "engine/converter/file_times.h"
#include "platform/system/archive_files.h"
#include "testing/archive_fixture.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using options::TCustomProperties;

namespace fs = std::filesystem;
using testing_support::qpath;
using testing_support::writeFileBytes;

namespace {

class Packing : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFileBytes(dir / "out" / "a.pst", std::string(5000, 'a'));
        writeFileBytes(dir / "out" / "sub" / "b.pst", "b");
        // The order counts: the default archive name a.zip matches the first output, and the
        // entries in the zip are expected in list order.
        outputs = {qpath(dir / "out" / "a.pst"), qpath(dir / "out" / "sub" / "b.pst")};
        options.SetDestination(qpath(dir / "out"));
    }
    testing_support::TempDir dir;
    TCustomProperties options;
    QStringList outputs;
};

TEST_F(Packing, ArchiveNames)
{
    // A relative pack name starts from the destination, so "../packs/all.zip" climbs out of "out"
    // into "packs"; an absolute one stands as it is.
    const struct {
        const char* packName;
        QString expected;
    } cases[] = {
        {"", qpath(dir / "out" / "a.zip")},
        {"all.zip", qpath(dir / "out" / "all.zip")},
        {"../packs/all.zip", qpath(dir / "packs" / "all.zip")},
        {"/abs/all.zip", QStringLiteral("/abs/all.zip")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packName);
        options.SetPackFileName(QString::fromUtf8(c.packName));
        EXPECT_EQ(engine::PackArchiveName(outputs, options), c.expected);
    }
    options.SetPackFileName(QString());
    // Here the output is the destination folder itself, which gives the archive name "archive.zip"
    // inside it.
    EXPECT_EQ(engine::PackArchiveName({qpath(dir / "out")}, options), qpath(dir / "out" / "archive.zip"));
}

TEST_F(Packing, OutputsGoIntoTheZipAndAreDeleted)
{
    // Lies outside the destination, so its entry is the bare "c.pst", while b.pst keeps its path
    // below the destination as "sub/b.pst".
    writeFileBytes(dir / "elsewhere" / "c.pst", "c");
    outputs.append(qpath(dir / "elsewhere" / "c.pst"));
    engine::PackFiles(outputs, options);
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_EQ(testing_support::archiveEntryNames(dir / "out" / "a.zip"),
              (std::vector<std::string>{"a.pst", "sub/b.pst", "c.pst"}));
    EXPECT_FALSE(fs::exists(dir / "out" / "a.pst"));
    EXPECT_FALSE(fs::exists(dir / "out" / "sub" / "b.pst"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "c.pst"));
}

TEST_F(Packing, NothingWithoutDestinationOrOutputs)
{
    options.SetDestination(QString());
    engine::PackFiles(outputs, options);
    EXPECT_EQ(outputs.size(), 2);
    EXPECT_TRUE(fs::exists(dir / "out" / "a.pst"));
    EXPECT_FALSE(fs::exists(dir / "out" / "a.zip"));
}

TEST_F(Packing, FailedArchiveKeepsTheOutputs)
{
    // This file is never written, so packing fails with two good files ahead of it in the list.
    // Deleting each file as soon as it was added would lose those two; no partial a.zip may stay
    // behind either.
    outputs.append(qpath(dir / "out" / "missing.pst"));
    EXPECT_THROW(engine::PackFiles(outputs, options), sys::ArchiveError);
    EXPECT_EQ(outputs.size(), 3);
    EXPECT_TRUE(fs::exists(dir / "out" / "a.pst"));
    EXPECT_TRUE(fs::exists(dir / "out" / "sub" / "b.pst"));
    EXPECT_FALSE(fs::exists(dir / "out" / "a.zip"));
}

TEST(CopyFileTimes, DestinationGetsTheSourceTimes)
{
    testing_support::TempDir dir;
    writeFileBytes(dir / "src.ost", "s");
    writeFileBytes(dir / "dst.pst", "d");
    // 400 days back, so the fresh time of dst.pst cannot match by chance.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir / "src.ost", old);
    engine::CopyFileTimes(qpath(dir / "src.ost"), qpath(dir / "dst.pst"));
    EXPECT_EQ(fs::last_write_time(dir / "dst.pst"), old);
    // A missing source changes nothing.
    const auto before = fs::last_write_time(dir / "dst.pst");
    engine::CopyFileTimes(qpath(dir / "gone.ost"), qpath(dir / "dst.pst"));
    EXPECT_EQ(fs::last_write_time(dir / "dst.pst"), before);
}

}  // namespace
