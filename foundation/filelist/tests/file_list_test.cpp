/*
 * Checks the path side of the list: how full paths survive changes of the base folder, and how
 * items are looked up, copied, cut into ranges, sorted, moved and deleted from disk. Most tests
 * add absolute paths, run one operation and compare GetFile, which is relative to the base, with
 * GetPath or the full string list, which must still name the same files. The base folder cases run
 * as one parameterized test over a table. The last test works on real files in a temporary folder.
 */
#include "foundation/filelist/file_list.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

namespace {

using namespace foundation;

QStringList toList(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out.append(QString::fromUtf8(s));
    return out;
}

QStringList paths(const TFileList& list)
{
    return list.GetStringList(true);
}

// One row of the base folder table. An empty base means that no common folder is taken, and name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BaseCase {
    const char* name;
    std::vector<const char*> added;
    const char* base;
    std::vector<const char*> files;  // GetFile after FindBasePath
};

class FileListBasePath : public ::testing::TestWithParam<BaseCase> {};

TEST_P(FileListBasePath, FindsCommonFolderAndKeepsFullPaths)
{
    const BaseCase& c = GetParam();
    TFileList list;
    QStringList added;
    for (const char* a : c.added) {
        added.append(QString::fromUtf8(a));
        list.Add(added.last());
    }
    int changes = 0;
    // Set after the items are added, so that only the notice from FindBasePath is counted. One is
    // expected even when no base is found.
    list.OnChange = [&](TFileList&) { ++changes; };
    list.FindBasePath();
    // The base ends at a folder boundary, not at the last equal character: /home/ann/ and
    // /home/anna/ share the text "/home/ann", yet the base is "/home/". Sharing the root alone
    // gives no base.
    EXPECT_EQ(list.BasePath().toStdString(), c.base);
    QStringList files;
    for (const char* f : c.files)
        files.append(QString::fromUtf8(f));
    EXPECT_EQ(list.GetStringList(false), files);
    EXPECT_EQ(paths(list), added);
    EXPECT_EQ(changes, 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Posix, FileListBasePath, ::testing::Values(
    BaseCase{"siblings", {"/a/b/x.ost", "/a/c/y.ost"}, "/a/", {"b/x.ost", "c/y.ost"}},
    BaseCase{"one_folder", {"/a/b/x.ost", "/a/b/y.ost"}, "/a/b/", {"x.ost", "y.ost"}},
    BaseCase{"single_item", {"/m/x.ost"}, "/m/", {"x.ost"}},
    BaseCase{"parent_first", {"/a/x", "/a/b/y"}, "/a/", {"x", "b/y"}},
    BaseCase{"parent_last", {"/a/b/y", "/a/x"}, "/a/", {"b/y", "x"}},
    BaseCase{"folder_items", {"/a/", "/a/b/"}, "/a/", {"", "b/"}},
    BaseCase{"name_prefix_is_no_folder", {"/home/ann/x", "/home/anna/y"}, "/home/", {"ann/x", "anna/y"}},
    BaseCase{"case_differs", {"/a/B/x", "/a/b/y"}, "/a/", {"B/x", "b/y"}},
    BaseCase{"only_root_shared", {"/a/b/x.ost", "/c/y.ost"}, "", {"/a/b/x.ost", "/c/y.ost"}},
    BaseCase{"relative_item", {"x.ost", "/a/y.ost"}, "", {"x.ost", "/a/y.ost"}}),
    [](const ::testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

TEST(FileList, FolderTextsAreCaseSensitive)
{
    TFileList list;
    list.Add(QStringLiteral("/a/x.ost"));
    // clang-format on
    list.Add(QStringLiteral("/A/y.ost"));
    list.Add(QStringLiteral("/a/z.ost"));
    list.FindBasePath();
    // "/a/" and "/A/" differ, so only the root is shared and the base stays empty.
    EXPECT_EQ(list.BasePath(), QString());
    // The name x.ost exists, but in "/a/"; folder and name must both match.
    EXPECT_EQ(list.IndexOF(QStringLiteral("/A/x.ost")), -1);
    EXPECT_EQ(list.IndexOF(QStringLiteral("/a/z.ost")), 2);
    EXPECT_EQ(list.IndexOF(QStringLiteral("/a/Z.ost")), -1);
}

TEST(FileList, ItemsAddedAfterBaseKeepTheirPaths)
{
    TFileList list;
    list.Add(QStringLiteral("/a/b/x.ost"));
    list.Add(QStringLiteral("/a/c/y.ost"));
    list.FindBasePath();
    ASSERT_EQ(list.BasePath(), QStringLiteral("/a/"));

    // A path outside the base is kept absolute, so GetPath must not put "/a/" in front of it.
    const int outside = list.Add(QStringLiteral("/z/q.ost"));
    const int known = list.Add(QStringLiteral("/a/b/w.ost"));
    const int inside = list.Add(QStringLiteral("/a/d/v.ost"));
    EXPECT_EQ(list.GetPath(outside), QStringLiteral("/z/q.ost"));
    EXPECT_EQ(list.GetFile(known), QStringLiteral("b/w.ost"));  // reuses the folder of x.ost
    EXPECT_EQ(list.GetPath(inside), QStringLiteral("/a/d/v.ost"));

    // Lookup takes full and relative paths: "b/x.ost" is read against the base "/a/" and finds
    // item 0, while "/b/x.ost" is absolute and must not match the same relative text.
    const struct {
        const char* path;
        int index;
    } lookups[] = {
        {"/a/b/x.ost", 0},      {"/a/c/y.ost", 1}, {"/z/q.ost", outside}, {"/a/b/w.ost", known},
        {"/a/d/v.ost", inside}, {"/b/x.ost", -1},  {"/a/b/nope.ost", -1}, {"b/x.ost", 0},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.path);
        EXPECT_EQ(list.IndexOF(QString::fromUtf8(l.path)), l.index);
    }

    list.Remove(QStringLiteral("/a/c/y.ost"));
    list.Remove(QStringLiteral("/z/q.ost"));
    // Removing a path that no item has leaves the list as it is.
    list.Remove(QStringLiteral("/elsewhere/x.ost"));
    EXPECT_EQ(paths(list), toList({"/a/b/x.ost", "/a/b/w.ost", "/a/d/v.ost"}));
}

TEST(FileList, SettingBaseTwiceLeavesOutsideItemsAlone)
{
    TFileList list;
    list.Add(QStringLiteral("/data/in/x.ost"));
    list.Add(QStringLiteral("/other/y.ost"));
    list.Add(QStringLiteral("rel/z.ost"));
    const QStringList before = paths(list);

    // The missing final slash is added, giving "/data/". The relative item has no folder of its
    // own to start from, so its full path now begins with this base.
    list.SetBasePath(QStringLiteral("/data"));
    EXPECT_EQ(list.BasePath(), QStringLiteral("/data/"));
    EXPECT_EQ(list.GetFile(0), QStringLiteral("in/x.ost"));
    EXPECT_EQ(list.GetFile(1), QStringLiteral("/other/y.ost"));
    EXPECT_EQ(list.GetPath(2), QStringLiteral("/data/rel/z.ost"));

    // The old base is folded back into the relative items before the new one is cut off: item 0
    // goes from "in/x.ost" through "/data/in/x.ost" to "x.ost".
    list.SetBasePath(QStringLiteral("/data/in/"));
    EXPECT_EQ(list.GetFile(0), QStringLiteral("x.ost"));
    EXPECT_EQ(list.GetPath(0), QStringLiteral("/data/in/x.ost"));
    EXPECT_EQ(list.GetPath(1), QStringLiteral("/other/y.ost"));
    // The relative item took the first base as its folder when that was removed.
    EXPECT_EQ(list.GetPath(2), QStringLiteral("/data/rel/z.ost"));

    // Without a base the stored texts are the full paths again, so GetFile and GetPath agree.
    list.RemoveBasePath();
    EXPECT_EQ(list.BasePath(), QString());
    EXPECT_EQ(list.GetStringList(false), toList({"/data/in/x.ost", "/other/y.ost", "/data/rel/z.ost"}));
    EXPECT_EQ(before.at(0), list.GetPath(0));
}

TEST(FileList, AssignCopiesFoldersAndBase)
{
    TFileList source;
    source.Add(QStringLiteral("/a/b/x.ost"));
    source.Add(QStringLiteral("/a/c/y.ost"));
    source.FindBasePath();

    TFileList copy;
    copy.Add(QStringLiteral("/old/item"));
    int changes = 0;
    copy.OnChange = [&](TFileList&) { ++changes; };
    // The copy's earlier item is replaced, not kept beside the new ones, and listeners are told
    // once for the whole copy.
    copy.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.BasePath(), QStringLiteral("/a/"));
    // The folder lookup must be copied along with the texts, so that a new item in "/a/b/" gets
    // the relative form "b/n.ost" and can be found.
    const int added = copy.Add(QStringLiteral("/a/b/n.ost"));
    EXPECT_EQ(copy.GetFile(added), QStringLiteral("b/n.ost"));
    EXPECT_EQ(copy.IndexOF(QStringLiteral("/a/b/x.ost")), 0);
    EXPECT_EQ(copy.IndexOF(QStringLiteral("/a/b/n.ost")), added);
    EXPECT_EQ(copy.IndexOF(QStringLiteral("/old/item")), -1);
    // The item added to the copy must not appear in the source.
    EXPECT_EQ(source.Count(), 2);
}

TEST(FileList, StringListRanges)
{
    TFileList list;
    for (const char* n : {"/f/a", "/f/b", "/f/c", "/f/d"})
        list.Add(QString::fromUtf8(n));
    // The last index is start + count - 1. For start 2 and count -2 it is -1, so the range runs to
    // the end; for start 3 and count 0 it is 2, which lies before the start and gives nothing.
    const struct {
        int start;
        int count;
        QStringList expected;
    } cases[] = {
        {0, -1, toList({"/f/a", "/f/b", "/f/c", "/f/d"})},
        {1, 2, toList({"/f/b", "/f/c"})},
        {2, 10, toList({"/f/c", "/f/d"})},  // clipped to the list
        {3, 0, {}},
        {2, -2, toList({"/f/c", "/f/d"})},  // a last index below 0 runs to the end
        {5, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start * 100 + c.count);
        EXPECT_EQ(list.GetStringList(true, c.start, c.count), c.expected);
    }
}

TEST(FileList, SortMoveAndIndexErrors)
{
    TFileList list;
    for (const char* n : {"/f/d", "/g/a", "/f/c", "/f/b", "/g/e"})
        list.Add(QString::fromUtf8(n));
    // Each name is one letter, so comparing the last character sorts by name whatever the folder.
    // The letters all differ, so the result does not depend on the order of equal items.
    list.Sort(
        [](TFileList& l, int i, int j) { return QString::compare(l.GetFile(i).right(1), l.GetFile(j).right(1)); });
    EXPECT_EQ(paths(list), toList({"/g/a", "/f/b", "/f/c", "/f/d", "/g/e"}));

    // Takes "/g/a" from the front to the end. The three moves after it change nothing: equal
    // indexes, a negative source, and target 5, which is one past the last item.
    list.Move(0, 4);
    list.Move(1, 1);
    list.Move(-1, 2);
    list.Move(2, 5);
    EXPECT_EQ(paths(list), toList({"/f/b", "/f/c", "/f/d", "/g/e", "/g/a"}));

    // Only the name "z" is used; the folder in the given text is dropped and the item stays in
    // "/f/".
    list.SetFile(0, QStringLiteral("/ignored/z"));
    EXPECT_EQ(list.GetPath(0), QStringLiteral("/f/z"));

    // Unlike Move, which ignores a bad index, these calls throw. With five items, 5 is the first
    // index out of range.
    EXPECT_THROW(list.GetFile(5), std::out_of_range);
    EXPECT_THROW(list.Delete(-1), std::out_of_range);
}

TEST(FileList, TemporaryItemsGoWithTheList)
{
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString((dir.path() / "copy").string());
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile inner(folder + QStringLiteral("/sub/inner.txt"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    const QString single = QString::fromStdString((dir.path() / "single.tmp").string());
    QFile file(single);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    {
        TFileList list;
        // item.eml is never created; its path only tells which folder to delete.
        list.AddTemp(folder + QStringLiteral("/item.eml"), true);
        list.AddTemp(single, false);
        // Clearing drops the items but not the record of what to delete, so both files must last
        // until the list is destroyed at the end of this block.
        list.Clear();
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sub/inner.txt")));
        EXPECT_TRUE(QFileInfo::exists(single));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(single));
    // Deletion stops at the item's own folder; the one above it stays.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.path().string())));
}

}  // namespace
