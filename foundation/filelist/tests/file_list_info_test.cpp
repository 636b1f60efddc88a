/*
 * Checks who frees the information attached to list items, and which file GetRealPath yields.
 * Counted keeps a number of live instances, so a leak or an unwanted deletion shows as a wrong
 * count. One information name gets a dispose routine that deletes its data; the other gets none
 * here and is only reported to a release callback. The later tests cover the extension lookup and
 * the plain, shortcut and shell item paths.
 */
#include "foundation/filelist/file_list.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <filesystem>

using namespace foundation;

namespace {

struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

// A kind of information the list owns: disposed with its item.
const QString kOwned = QStringLiteral("test_owned_info");
// A kind the list only points to (like an OST folder owned by its file).
const QString kBorrowed = QStringLiteral("test_borrowed_info");

void registerOwned()
{
    // More than one test calls this; the static guard keeps it to one registration per process.
    static const bool once = [] {
        RegisterCustomInfoDispose(kOwned, [](const QString&, void* data) { delete static_cast<Counted*>(data); });
        return true;
    }();
    (void)once;
}

TEST(FileListInfo, ItemsReleaseTheirInformation)
{
    registerOwned();
    Counted borrowed;
    // Taken after borrowed is built, so the count includes it and a deletion of it would show.
    const int before = Counted::alive;
    TFileList list;
    list.Add(QStringLiteral("/a/x.ost"));
    list.Add(QStringLiteral("/a/y.ost"));
    list.Add(QStringLiteral("/a/z.ost"));
    for (int i = 0; i < 3; ++i) {
        list.SetInfo(i, kOwned, new Counted);
        list.SetInfo(i, kBorrowed, &borrowed);
    }
    list.SetInfo(0, kOwned, new Counted);  // replaces and disposes the first
    EXPECT_EQ(Counted::alive, before + 3);
    EXPECT_EQ(list.GetInfo(1, kBorrowed), &borrowed);
    EXPECT_EQ(list.GetInfo(1, QStringLiteral("TEST_BORROWED_INFO")), &borrowed);
    EXPECT_EQ(list.GetInfo(1, QStringLiteral("test_never_set")), nullptr);

    int released = 0;
    list.SetOnDestroyCustomInfo(kBorrowed, [&](void* data) {
        EXPECT_EQ(data, &borrowed);
        ++released;
    });
    list.Delete(1);
    EXPECT_EQ(Counted::alive, before + 2);
    EXPECT_EQ(released, 1);
    // After Delete(1) the items are x and z. This empties x but keeps it in the list, and the
    // callback runs a second time.
    list.ClearInfo(0);
    EXPECT_EQ(list.GetInfo(0, kOwned), nullptr);
    EXPECT_EQ(Counted::alive, before + 1);
    // Releases z, which brings the callback to its third run.
    list.Clear();
    EXPECT_EQ(Counted::alive, before);
    EXPECT_EQ(released, 3);
}

TEST(FileListInfo, MovedInformationBelongsToTheOtherList)
{
    registerOwned();
    const int before = Counted::alive;
    TFileList from;
    TFileList to;
    for (const char* n : {"/a", "/b"}) {
        from.Add(QString::fromUtf8(n));
        to.Add(QString::fromUtf8(n));
    }
    auto* kept = new Counted;
    from.SetInfo(0, kOwned, kept);
    to.SetInfo(1, kOwned, new Counted);
    // Item 1 of from has no chain, and that is handed over too: the object to held there is
    // disposed, taking the count from before + 2 to before + 1.
    from.MoveCustomInfo(to);
    EXPECT_EQ(from.GetInfo(0, kOwned), nullptr);
    EXPECT_EQ(to.GetInfo(0, kOwned), kept);
    EXPECT_EQ(to.GetInfo(1, kOwned), nullptr);
    EXPECT_EQ(Counted::alive, before + 1);
    from.Clear();
    EXPECT_EQ(Counted::alive, before + 1);
    to.Clear();
    EXPECT_EQ(Counted::alive, before);
}

TEST(FileListInfo, ExtensionsAnyItemHas)
{
    TFileList list;
    list.Add(QStringLiteral("/m/Work.OST"));
    list.Add(QStringLiteral("/m/notes"));
    // The whole extension must match, so "st" does not find "OST", and an empty mask does not
    // match the item without an extension.
    const struct {
        const char* mask;
        bool found;
    } cases[] = {
        {"ost", true}, {".ost", true}, {";pst;;.Ost", true}, {"pst", false}, {"", false}, {"st", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(list.ExtensionExists(QString::fromUtf8(c.mask)), c.found);
    }
}

TEST(FileListRealPath, PlainFileShortcutAndShellItem)
{
    RegisterShellItemInfo();
    testing_support::TempDir dir;
    const std::filesystem::path target = dir / "Work.ost";
    QFile(QString::fromStdString(target.string())).open(QIODevice::WriteOnly);
    std::filesystem::create_symlink(target, dir / "Work.lnk");

    TFileList list;
    const int plain = list.Add(QString::fromStdString(target.string()));
    const int shortcut = list.Add(QString::fromStdString((dir / "Work.lnk").string()));
    const int shell = list.Add(QStringLiteral("/virtual/Mail.eml"));
    // The explicit length 6 keeps the zero bytes; without it the array would end after the first
    // byte.
    list.SetInfo(shell, QStringLiteral("win_virtual"), new TItemIdList{QByteArray("\x04\x00xy\x00\x00", 6)});

    const auto p = list.GetRealPath(plain);
    EXPECT_EQ(p->FileName(), list.GetPath(plain));
    EXPECT_EQ(p->DisplayName(), list.GetPath(plain));
    const auto s = list.GetRealPath(shortcut);
    EXPECT_EQ(s->FileName().toStdString(), target.string());
    EXPECT_EQ(s->DisplayName(), list.GetPath(shortcut));
    // No shell here: the copy is never made and the input reads as missing.
    const auto v = list.GetRealPath(shell);
    EXPECT_FALSE(v->FileName().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(v->FileName()));
}

}  // namespace
