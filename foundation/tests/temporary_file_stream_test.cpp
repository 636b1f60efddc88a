/*
 * Exercises a stream over a temporary file that has no name in the file system while it is in use,
 * so nothing stays behind even after a kill. Each parameterized test runs once per way of creating
 * the file, chosen by a static switch that SetUp sets and TearDown puts back. The tests look at
 * the stream's contents, the link count of its handle and the listing of the temporary folder.
 * Failures to create the file must arrive as EFCreateError whichever way is in use.
 */
#include "foundation/files/temporary_file_stream.h"

#include "foundation/core/error.h"
#include "foundation/files/temp_names.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace foundation;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Hidden and System bring in dot files, pipes and broken links, which QDir otherwise leaves out,
// so an empty list means that the folder really is empty.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Asks through the open handle, which works without a name. Zero links means that no folder entry
// leads to the file.
nlink_t linksOf(const QFile& file)
{
    struct stat st {};
    EXPECT_EQ(fstat(file.handle(), &st), 0);
    return st.st_nlink;
}

// Each test runs with both ways of making the file: O_TMPFILE and the
// fallback of a named file unlinked at once.
class TemporaryFileStreamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { TTemporaryFileStream::setUseAnonymousFiles(GetParam()); }
    // The switch is shared by the whole process, so a value left at false would carry over into
    // later tests.
    void TearDown() override { TTemporaryFileStream::setUseAnonymousFiles(true); }

    TempDir m_dir;
    ScopedEnv m_tmpdir{"TMPDIR", m_dir.path().string()};
};

TEST_P(TemporaryFileStreamTest, ReadsBackWhatWasWrittenAndClears)
{
    TTemporaryFileStream stream;
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.size(), 0);
    const QByteArray data(100000, 'x');
    ASSERT_EQ(stream.write(data), data.size());
    ASSERT_TRUE(stream.seek(10));
    ASSERT_EQ(stream.write("abc"), 3);
    ASSERT_TRUE(stream.seek(0));
    const QByteArray back = stream.readAll();
    EXPECT_EQ(back.size(), data.size());
    // Bytes 8 to 13 are two old ones, the three written at 10, and one old one behind them.
    EXPECT_EQ(back.mid(8, 6), "xxabcx");

    stream.Clear();
    EXPECT_EQ(stream.size(), 0);
    // If the position stayed at the old end, the next write would leave a gap before "new".
    EXPECT_EQ(stream.pos(), 0);
    ASSERT_EQ(stream.write("new"), 3);
    ASSERT_TRUE(stream.seek(0));
    EXPECT_EQ(stream.readAll(), "new");
}

TEST_P(TemporaryFileStreamTest, FileHasNoNameWhileOpen)
{
    const QString temp = GetTempDir();
    TTemporaryFileStream first;
    TTemporaryFileStream second;  // same millisecond, still two files
    first.write("1");
    second.write("2");
    // Pushes QFile's buffer out, so the checks below run with data in the files.
    first.flush();
    second.flush();
    EXPECT_EQ(linksOf(first), 0u);
    EXPECT_EQ(linksOf(second), 0u);
    EXPECT_TRUE(first.fileName().isEmpty());
    EXPECT_TRUE(entriesOf(temp).isEmpty()) << entriesOf(temp).join(' ').toStdString();
    ASSERT_TRUE(first.seek(0));
    EXPECT_EQ(first.readAll(), "1");
}

TEST_P(TemporaryFileStreamTest, NothingIsLeftWhenTheProcessIsKilled)
{
    const QString temp = GetTempDir();
    // The pipe tells the parent when the child has written and flushed its data; without it the
    // folder could be inspected too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    testing_support::ChildProcess child([&] {
        TTemporaryFileStream stream;
        stream.write(QByteArray(1 << 20, 'k'));
        stream.flush();
        (void)!write(ready[1], "r", 1);
        // The child never leaves this loop, so the stream's destructor cannot do the cleaning up.
        for (;;)
            pause();
        return 0;
    });
    // The parent must give up its own write end. If the child died early, read would then return 0
    // and fail the assertion instead of blocking.
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    close(ready[0]);
    EXPECT_TRUE(entriesOf(temp).isEmpty());  // no name even while the child lives
    // A process ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    // SIGKILL cannot be caught, so no cleanup code runs.
    EXPECT_EQ(child.endGroup(), 128 + SIGKILL);
    EXPECT_TRUE(entriesOf(temp).isEmpty());
}

TEST_P(TemporaryFileStreamTest, FailureNamesTheLastAttempt)
{
    const QString missing = QString::fromStdString((m_dir.path() / "missing").string());
    try {
        TTemporaryFileStream stream(missing);
        FAIL() << "created a stream in a missing folder";
    } catch (const EFCreateError& e) {
        const QString message = e.message();
        // Both ways of creating the file must report a tmp_ name inside the folder, not just the
        // folder.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create file \"") + missing + QStringLiteral("/tmp_")))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("\". No such file or directory"))) << message.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_P(TemporaryFileStreamTest, NoTemporaryFolderIsAFileCreationError)
{
    // Overrides the fixture's TMPDIR with a folder that was never made, so the failure comes from
    // the temporary folder and not from a path passed in.
    ScopedEnv tmpdir("TMPDIR", (m_dir.path() / "gone").string());
    EXPECT_THROW(TTemporaryFileStream(), EFCreateError);
}

// The parameter becomes part of the test name, which may hold only letters, digits and underscores
// and must be unique.
INSTANTIATE_TEST_SUITE_P(Creation, TemporaryFileStreamTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Anonymous" : "UnlinkedAtOnce"; });

}  // namespace
