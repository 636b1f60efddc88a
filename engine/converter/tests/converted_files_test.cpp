/*
 * Checks what engine::TConvertedFiles does with source files after conversion, using real files in
 * a temporary folder. The fixture makes two sources, an options object whose error log is
 * captured, and a data home of its own that receives the trash. A test sets the processed-files
 * options first and constructs TConvertedFiles afterwards, because the constructor already creates
 * the target folders and drops one it cannot create. DoSuccess then moves or deletes a source at
 * once or, when files are being combined, leaves it in place until Commit.
 */
#include "engine/converter/converted_files.h"

#include "testing/file_helpers.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using options::TCustomProperties;
using options::TLogInfo;
using options::TProcessedFiles;

namespace fs = std::filesystem;
using testing_support::qpath;
using testing_support::readFileBytes;
using testing_support::writeFileBytes;

namespace {

class ProcessedSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFileBytes(dir / "in" / "a.ost", "new a");
        writeFileBytes(dir / "in" / "b.ost", "b");
        fs::create_directories(dir / "data");
        options.OnLog = [this](TCustomProperties&, TLogInfo info, const QString& fileName, const QString& msg) {
            if (info == TLogInfo::liError)
                errors.push_back((fileName + u'|' + msg).toStdString());
        };
    }
    TProcessedFiles& processed() { return *options.ProcessedFiles(); }

    // Must stay declared before dataHome, whose initializer reads its path; members are also
    // destroyed in reverse order, so the folder outlasts the variable that points into it.
    testing_support::TempDir dir;
    testing_support::ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data").string()};
    TCustomProperties options;
    std::vector<std::string> errors;
};

TEST_F(ProcessedSources, MovedSourceNeverReplacesOneOfTheSameName)
{
    writeFileBytes(dir / "done" / "a.ost", "old a");
    // With both the plain name and number 000 taken, the first free name for the new a.ost is "a
    // (001).ost".
    writeFileBytes(dir / "done" / "a (000).ost", "older a");
    processed().FSuccessFolder = qpath(dir / "done");
    processed().FErrorFolder = qpath(dir / "failed" / "deep");
    engine::TConvertedFiles files(options);
    EXPECT_TRUE(fs::is_directory(dir / "failed" / "deep"));

    files.DoSuccess(qpath(dir / "in" / "a.ost"));
    files.DoError(qpath(dir / "in" / "b.ost"));
    EXPECT_FALSE(fs::exists(dir / "in" / "a.ost"));
    EXPECT_EQ(readFileBytes(dir / "done" / "a.ost"), "old a");
    EXPECT_EQ(readFileBytes(dir / "done" / "a (000).ost"), "older a");
    EXPECT_EQ(readFileBytes(dir / "done" / "a (001).ost"), "new a");
    EXPECT_EQ(readFileBytes(dir / "failed" / "deep" / "b.ost"), "b");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProcessedSources, FolderThatCannotBeMadeIsLoggedOnceAndDropped)
{
    // A regular file used as a parent folder makes folder creation fail whatever rights the test
    // runs with.
    writeFileBytes(dir / "blocker", "a file where the folder should be");
    processed().FSuccessFolder = qpath(dir / "blocker" / "done");
    engine::TConvertedFiles files(options);
    EXPECT_EQ(errors,
              std::vector<std::string>{qpath(dir / "blocker" / "done").toStdString() + "|can not create folder"});
    // The constructor empties the option in the caller's own object, so the DoSuccess below finds
    // no folder to move to and leaves the source alone.
    EXPECT_TRUE(processed().FSuccessFolder.isEmpty());
    files.DoSuccess(qpath(dir / "in" / "a.ost"));
    EXPECT_EQ(readFileBytes(dir / "in" / "a.ost"), "new a");
}

TEST_F(ProcessedSources, DelayedMovesWaitForCommit)
{
    options.SetCombineFiles(true);
    processed().FSuccessFolder = qpath(dir / "done");
    {
        // This object goes out of scope with a move still pending; destroying it must not carry
        // the move out.
        engine::TConvertedFiles files(options);
        files.DoSuccess(qpath(dir / "in" / "a.ost"));
        EXPECT_TRUE(fs::exists(dir / "in" / "a.ost"));
    }
    EXPECT_TRUE(fs::exists(dir / "in" / "a.ost")) << "moved without Commit";
    engine::TConvertedFiles files(options);
    // Reported again because the pending move belonged to the earlier object and was lost with it.
    files.DoSuccess(qpath(dir / "in" / "a.ost"));
    files.DoSuccess(qpath(dir / "in" / "b.ost"));
    files.Commit();
    EXPECT_EQ(readFileBytes(dir / "done" / "a.ost"), "new a");
    EXPECT_EQ(readFileBytes(dir / "done" / "b.ost"), "b");
}

TEST_F(ProcessedSources, DeletedOriginalsGoToTheTrash)
{
    processed().FDeleteOriginals = true;
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "delayed" : "at once");
        // Written anew in each pass, since the pass before has trashed it. The equal names also
        // make the trash keep two files called c.ost apart.
        writeFileBytes(dir / "in" / "c.ost", "c");
        options.SetCombineFiles(delayed);
        engine::TConvertedFiles files(options);
        files.DoSuccess(qpath(dir / "in" / "c.ost"));
        // At once, the file is already gone here; delayed, it is still present and only the Commit
        // below removes it.
        EXPECT_EQ(fs::exists(dir / "in" / "c.ost"), delayed);
        files.Commit();
        EXPECT_FALSE(fs::exists(dir / "in" / "c.ost"));
    }
    // Both deletions are in the trash, each with its restore information.
    int trashed = 0;
    for (const auto& e : fs::directory_iterator(dir / "data" / "Trash" / "files")) {
        EXPECT_EQ(readFileBytes(e.path()), "c");
        EXPECT_TRUE(fs::exists(dir / "data" / "Trash" / "info" / (e.path().filename().string() + ".trashinfo")));
        ++trashed;
    }
    EXPECT_EQ(trashed, 2);
}

// Where no home trash can be made the original stays where it is, with an
// error, and nothing lands in the folder the program runs in (Qt would make
// "files/" and "info/" there).
TEST_F(ProcessedSources, WithoutATrashTheOriginalStaysAndNothingLandsInTheCurrentFolder)
{
    processed().FDeleteOriginals = true;
    writeFileBytes(dir / "blocker", "a file where the data folder should be");
    // The home on the source's file system, so Qt would not look for a trash
    // at the top of another one.
    testing_support::ScopedEnv home{"HOME", dir.path().string()};
    testing_support::ScopedEnv noDataHome{"XDG_DATA_HOME", (dir / "blocker" / "data").string()};
    testing_support::TempDir run;
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // temporary folder is removed.
    const fs::path before = fs::current_path();
    fs::current_path(run.path());
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "delayed" : "at once");
        writeFileBytes(dir / "in" / "c.ost", "c");
        options.SetCombineFiles(delayed);
        engine::TConvertedFiles files(options);
        files.DoSuccess(qpath(dir / "in" / "c.ost"));
        files.Commit();
        EXPECT_EQ(readFileBytes(dir / "in" / "c.ost"), "c");
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(run.path()));
    // One error is expected for each of the two passes, as the failed deletion leaves the source
    // in place both times.
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
