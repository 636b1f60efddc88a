/*
 * Checks file helpers against a real file system: making and deleting folder trees, probing for
 * write access, reading the start of a file, and telling what a path leads to. A test builds its
 * own tree in a TempDir, passes QString paths made by qpath to the helper, and checks the return
 * value and, where the disk should change, the disk itself through std::filesystem. Tests that
 * rely on missing write permission treat root apart, since root is not bound by it.
 */
#include "foundation/files/file_system.h"

#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace foundation;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using testing_support::qpath;

void writeFile(const fs::path& p, const std::string& content = "data")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
}

TEST(ForceDirs, CreatesEveryLevel)
{
    TempDir dir;
    EXPECT_TRUE(ForceDirs(qpath(dir / "a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(ForceDirs(qpath(dir / "a/b/c")));  // already there
    writeFile(dir / "file");
    // A plain file of that name cannot serve as the folder, and an empty path names none; both
    // give false.
    EXPECT_FALSE(ForceDirs(qpath(dir / "file")));
    EXPECT_FALSE(ForceDirs(QString()));
}

TEST(TestDirWrite, ProbesAndLeavesNothing)
{
    TempDir dir;
    // 0 means writable, 1 not. The folder must be empty afterwards, so a file made for the probe
    // may not stay.
    EXPECT_EQ(TestDirWrite(qpath(dir.path())), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EQ(TestDirWrite(qpath(dir / "missing")), 1);
    if (geteuid() != 0) {  // root writes anywhere
        fs::create_directory(dir / "ro");
        // Read and execute let the folder be listed and entered, but no entry be made in it.
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(TestDirWrite(qpath(dir / "ro")), 1);
        fs::permissions(dir / "ro", fs::perms::owner_all);
    }
}

TEST(DeleteFolderTree, RemovesTheWholeTree)
{
    TempDir dir;
    const fs::path root = dir / "tree";
    writeFile(root / "a.txt");
    writeFile(root / "sub/b.txt");
    writeFile(root / "sub/deeper/c.txt");
    writeFile(root / "readonly.txt");
    // Deleting needs write permission on the folder, not on the file, so a read-only file must not
    // stop it.
    fs::permissions(root / "readonly.txt", fs::perms::owner_read);
    EXPECT_TRUE(DeleteFolderTree(qpath(root), true, true));
    EXPECT_FALSE(fs::exists(root));
}

TEST(DeleteFolderTree, KeepsFoldersWithoutRemoveFolderItself)
{
    TempDir dir;
    const fs::path root = dir / "tree";
    writeFile(root / "a.txt");
    writeFile(root / "sub/b.txt");
    // The second argument decides whether folders go too; with false even sub stays, emptied. A
    // trailing slash changes nothing.
    EXPECT_TRUE(DeleteFolderTree(qpath(root) + "/", false, true));
    EXPECT_TRUE(fs::is_directory(root / "sub"));
    EXPECT_FALSE(fs::exists(root / "sub/b.txt"));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
}

TEST(DeleteFolderTree, WithoutRecurseTheFolderCannotGo)
{
    TempDir dir;
    const fs::path root = dir / "tree";
    writeFile(root / "a.txt");
    writeFile(root / "sub/b.txt");
    // Files directly in the folder are deleted even though the call fails: sub is left standing,
    // so tree is not empty and cannot be removed.
    EXPECT_FALSE(DeleteFolderTree(qpath(root), true, false));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_TRUE(fs::exists(root / "sub/b.txt"));
    EXPECT_FALSE(DeleteFolderTree(qpath(dir / "missing"), true, true));
    EXPECT_FALSE(DeleteFolderTree(QString(), true, true));
}

TEST(DeleteFolderTree, NeverFollowsLinksOutOfTheTree)
{
    TempDir dir;
    const fs::path outside = dir / "outside";
    writeFile(outside / "keep.txt");
    writeFile(outside / "deep/keep2.txt");
    const fs::path root = dir / "tree";
    writeFile(root / "a.txt");
    fs::create_directory_symlink(outside, root / "link_to_folder");
    fs::create_symlink(outside / "keep.txt", root / "link_to_file");
    fs::create_directories(root / "sub");
    // A relative target counts from the link's own folder, tree/sub, so two steps up lead to the
    // test's directory and on to outside/deep.
    fs::create_directory_symlink("../../outside/deep", root / "sub/relative_link");

    EXPECT_TRUE(DeleteFolderTree(qpath(root), true, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "deep/keep2.txt"));

    // The folder itself given as a link is refused and its target kept.
    fs::create_directory_symlink(outside, dir / "top_link");
    EXPECT_FALSE(DeleteFolderTree(qpath(dir / "top_link"), true, true));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(DeleteFolderTree, StopsAtTheFirstFailure)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes from read-only folders";
    TempDir dir;
    const fs::path root = dir / "tree";
    writeFile(root / "locked/x.txt");
    // x.txt cannot be unlinked while its folder lacks write permission; the call must report that
    // and leave the file.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(DeleteFolderTree(qpath(root), true, true));
    EXPECT_TRUE(fs::exists(root / "locked/x.txt"));
    // Without this, x.txt could not be deleted when the test's directory is to be removed.
    fs::permissions(root / "locked", fs::perms::owner_all);
}

TEST(ReadFileHead, ReadsAtMostTheGivenBytes)
{
    TempDir dir;
    writeFile(dir / "f.txt", "hello world");
    const QString file = qpath(dir / "f.txt");
    EXPECT_EQ(ReadFileHead(file, 5), "hello");
    // Zero or a negative count means the whole file, and a count beyond its 11 bytes is no error.
    EXPECT_EQ(ReadFileHead(file, 0), "hello world");
    EXPECT_EQ(ReadFileHead(file, -1), "hello world");
    EXPECT_EQ(ReadFileHead(file, 100), "hello world");
    EXPECT_EQ(ReadFileHead(qpath(dir / "missing"), 5), "");
    EXPECT_EQ(ReadFileHead(qpath(dir.path()), 5), "");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadFileHead(qpath(dir / "fifo"), 5), "");  // returns, does not hang
}

TEST(ResolveShortcut, GivesTheLinkTarget)
{
    TempDir dir;
    writeFile(dir / "target/file.ost");
    fs::create_symlink("target/file.ost", dir / "mail.lnk");
    // The link text is relative, the answer absolute. canonical() is needed because the temporary
    // directory may itself lie behind a link.
    EXPECT_EQ(ResolveShortcut(qpath(dir / "mail.lnk")), qpath(fs::canonical(dir / "target/file.ost")));
    EXPECT_EQ(ResolveShortcut(qpath(dir / "target/file.ost")), "");
    EXPECT_EQ(ResolveShortcut(qpath(dir / "missing.lnk")), "");
}

// An existing destination is anything but a folder: the tasks ask before
// they overwrite one and number their outputs past one.
TEST(FileExists, AnythingButAFolder)
{
    TempDir dir;
    writeFile(dir / "file.pst");
    fs::create_directories(dir / "folder.pst");
    fs::create_symlink("file.pst", dir / "link.pst");
    fs::create_symlink("folder.pst", dir / "folder-link.pst");
    fs::create_symlink("missing.pst", dir / "dangling.pst");
    ASSERT_EQ(mkfifo((dir / "fifo.pst").c_str(), 0600), 0);
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"file.pst", true},         {"link.pst", true},      {"fifo.pst", true},     {"folder.pst", false},
        {"folder-link.pst", false}, {"dangling.pst", false}, {"missing.pst", false},
    };
    // Links are judged by where they lead: link.pst counts, folder-link.pst and dangling.pst do
    // not.
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(qpath(dir / c.name)), c.exists) << c.name;
}

}  // namespace

namespace {

// Two names of one file, through every way a path can reach it; and names
// that only look alike.
TEST(NamesOneFile, SameFileThroughLinksSpellingsAndNamesNotMadeYet)
{
    TempDir dir;
    writeFile(dir / "in/src.pst");
    writeFile(dir / "in/other.pst");
    fs::create_directories(dir / "out");
    fs::create_symlink(dir / "in", dir / "folder-link");
    fs::create_symlink(dir / "in/src.pst", dir / "file-link");
    // A second directory entry for the same file: there is no link to resolve, so comparing paths
    // alone would call these two files.
    fs::create_hard_link(dir / "in/src.pst", dir / "hard-link");
    // out/new.pst is never made, so rows that name it cannot be answered by comparing existing
    // files; the folders and links on the way have to be resolved instead.
    fs::create_symlink(dir / "out/new.pst", dir / "dangling-link");
    struct Case {
        const char* name;
        fs::path a;
        fs::path b;
        bool same;
    };
    const Case cases[] = {
        {"one spelling", dir / "in/src.pst", dir / "in/src.pst", true},
        {"dot and dot-dot", dir / "in/src.pst", dir / "out/../in/./src.pst", true},
        {"through a linked folder", dir / "in/src.pst", dir / "folder-link/src.pst", true},
        {"through a file link", dir / "file-link", dir / "in/src.pst", true},
        {"a hard link", dir / "hard-link", dir / "in/src.pst", true},
        {"a new name twice", dir / "out/new.pst", dir / "out/../out/new.pst", true},
        {"a new name through a linked folder", dir / "in/new.pst", dir / "folder-link/new.pst", true},
        {"a link that leads to the new name", dir / "dangling-link", dir / "out/new.pst", true},
        {"two files", dir / "in/src.pst", dir / "in/other.pst", false},
        {"an existing and a new name", dir / "in/src.pst", dir / "out/src.pst", false},
        {"two new names", dir / "out/a.pst", dir / "out/b.pst", false},
        {"letter case differs", dir / "out/new.pst", dir / "out/NEW.pst", false},
        {"an empty name", dir / "in/src.pst", fs::path(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamesOneFile(qpath(c.a), qpath(c.b)), c.same) << c.name;
        // The answer may not depend on which name comes first, so a missing file is tried on
        // either side of an existing one.
        EXPECT_EQ(NamesOneFile(qpath(c.b), qpath(c.a)), c.same) << c.name << " (turned round)";
    }
}

}  // namespace
