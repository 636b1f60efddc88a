/*
 * Checks the per-user temporary folder by pointing TMPDIR at a fresh directory and looking at what
 * privateTempFolder leaves on disk. The folder is held by the process between calls, and
 * releasePrivateTempFolder lets go of it, so a test that depends on who holds it must release
 * first what an earlier test obtained. The last test adds a second process, kept in step through
 * two pipes.
 */
#include "platform/system/private_temp_folder.h"

#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// The expected path is built from the effective user id: for id 1000 it is "tarvel-1000" below the
// parent.
std::string usualName(const fs::path& parent)
{
    return (parent / ("tarvel-" + std::to_string(geteuid()))).string();
}

// Uses lstat so that a symlink is judged as itself and not as the folder it leads to. A failed
// ASSERT returns from this helper only; the calling test goes on.
void expectPrivateFolder(const std::string& path)
{
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST(PrivateTempFolder, MadeUnderTmpdirAndRemadeWhenRemoved)
{
    TempDir dir;
    // The trailing slash checks that the path is joined without doubling it, since the expected
    // name has a single one.
    ScopedEnv tmpdir("TMPDIR", dir.path().string() + "/");
    const std::string folder = sys::privateTempFolder().toStdString();
    EXPECT_EQ(folder, usualName(dir.path()));
    expectPrivateFolder(folder);
    fs::remove(folder);
    EXPECT_EQ(sys::privateTempFolder().toStdString(), folder);
    expectPrivateFolder(folder);
}

TEST(PrivateTempFolder, RefusesAnEntryItCannotTrust)
{
    // Each plant function occupies the usual name before the call. The link's target is itself a
    // folder with mode 0700, so being a link is the sole ground for refusing it.
    struct Case {
        const char* what;
        void (*plant)(const fs::path& usual, const fs::path& elsewhere);
    } cases[] = {
        {"link to a folder",
         [](const fs::path& usual, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, usual);
         }},
        {"folder open to others",
         [](const fs::path& usual, const fs::path&) {
             fs::create_directory(usual);
             fs::permissions(usual, fs::perms::owner_all | fs::perms::others_all);
         }},
        {"plain file", [](const fs::path& usual, const fs::path&) { std::ofstream(usual) << "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedEnv tmpdir("TMPDIR", dir.path().string());
        const fs::path usual = usualName(dir.path());
        c.plant(usual, dir / "elsewhere");
        const std::string folder = sys::privateTempFolder().toStdString();
        // The planted entry isn't repaired or used: a folder of another name is made directly
        // under the same TMPDIR.
        EXPECT_NE(folder, usual.string());
        EXPECT_EQ(fs::path(folder).parent_path(), dir.path());
        expectPrivateFolder(folder);
        EXPECT_EQ(sys::privateTempFolder().toStdString(), folder);  // kept for the process
    }
}

TEST(PrivateTempFolder, UsableWhateverTheUmask)
{
    TempDir dir;
    ScopedEnv tmpdir("TMPDIR", dir.path().string());
    // With this umask a plain mkdir of mode 0700 would yield 0500, a folder its owner can't write
    // to. The mask applies to the whole process, so the old value is put back before the checks.
    const mode_t old = umask(0277);
    const std::string folder = sys::privateTempFolder().toStdString();
    umask(old);
    expectPrivateFolder(folder);
}

TEST(PrivateTempFolder, FailsWhenNothingCanBeMade)
{
    TempDir dir;
    ScopedEnv tmpdir("TMPDIR", (dir / "missing").string());
    EXPECT_THROW(sys::privateTempFolder(), std::system_error);
}

// The folder goes at the end of a run only when it is empty and no other
// program uses it: the last one to let go of it removes it.
TEST(PrivateTempFolder, TheLastProgramToLetGoOfItRemovesItWhenEmpty)
{
    sys::releasePrivateTempFolder();  // what an earlier test held
    TempDir dir;
    ScopedEnv tmpdir("TMPDIR", dir.path().string());
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    testing_support::ChildProcess other([&] {
        char c = 0;
        (void)sys::privateTempFolder();
        // The child reports only once it holds the folder, then blocks until told to go on. This
        // fixes the order: both processes hold it, the parent releases first, the child last.
        if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1)
            return 1;
        sys::releasePrivateTempFolder();
        return 0;
    });
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::string folder = sys::privateTempFolder().toStdString();
    sys::releasePrivateTempFolder();
    EXPECT_TRUE(fs::is_directory(folder)) << "removed while another program uses it";
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // Waiting for the child's exit guarantees that its release has happened before the folder is
    // looked for.
    EXPECT_EQ(other.wait(), 0);
    EXPECT_FALSE(fs::exists(folder)) << "left behind by the last program";
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    // What is in it keeps it.
    EXPECT_EQ(sys::privateTempFolder().toStdString(), folder);
    // The temporary stream is closed at the end of this statement, so the file exists when the
    // folder is released.
    std::ofstream(folder + "/kept") << "x";
    sys::releasePrivateTempFolder();
    EXPECT_TRUE(fs::exists(folder + "/kept"));
}

}  // namespace
