/*
 * Runs TFileEnum over small folder trees in a temporary directory and compares its reports with
 * lists of strings. The enumerator calls the client back for files and folders; a client that
 * wants a folder's content calls EnumFiles again from inside the callback, so the depth follows
 * the nesting of those calls. RecordingClient turns each callback into a line such as "F1
 * sub/d.PST". Folder order is up to the file system, so tests that compare a whole walk sort the
 * lines first.
 */
#include "foundation/enumeration/file_enum.h"

#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

using testing_support::qpath;

void writeFile(const fs::path& p, const std::string& text = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Shortcut files of the tests hold their target path as text.
QString readShortcut(const QString& file)
{
    // A file that cannot be opened gives a null string. writeFile adds no line end, so the content
    // is usable as a path as it stands.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Records every report relative to the root, with its depth, and descends
// into every folder.
class RecordingClient : public IFileEnumClient {
public:
    // The root must end in a slash, or relative() would leave one in front of each name.
    explicit RecordingClient(QString root) : m_root(std::move(root)) {}

    void AddFile(IFileEnum& e, const QString& fileName) override
    {
        reports.append(QStringLiteral("F%1 %2").arg(e.CurrentRecurseLevel()).arg(relative(fileName)));
        EXPECT_NE(e.CurrentSearchRec(), nullptr);
        // Runs after the report is stored, so a file whose handler aborts or throws is still in
        // the list.
        if (onFile)
            onFile(e, fileName);
    }
    void AddFolder(IFileEnum& e, const QString& folder) override
    {
        reports.append(QStringLiteral("D%1 %2").arg(e.CurrentRecurseLevel()).arg(relative(folder)));
        // Enters the enumerator again while its outer call is still running; this nesting is what
        // raises CurrentRecurseLevel.
        if (recurse)
            e.EnumFiles(folder);
    }

    QString relative(const QString& path) const { return path.startsWith(m_root) ? path.mid(m_root.size()) : path; }

    QStringList reports;
    bool recurse = true;
    std::function<void(IFileEnum&, const QString&)> onFile;

private:
    QString m_root;
};

class FileEnumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The .pst files lie on three levels, one with its extension in capitals, beside files the
        // pst filter should drop. The two .lnk files are plain text naming a file and a folder,
        // for readShortcut to read.
        writeFile(dir / "a.pst");
        writeFile(dir / "b.ost");
        writeFile(dir / "c.txt");
        writeFile(dir / "sub" / "d.PST");
        writeFile(dir / "sub" / "deep" / "e.pst");
        writeFile(dir / "mail.lnk", (dir / "sub" / "d.PST").string());
        writeFile(dir / "tosub.lnk", (dir / "sub").string());
        // A link back to the top: the walk must end.
        fs::create_directory_symlink(dir.path(), dir / "sub" / "deep" / "up");
    }

    QString root() const { return qpath(dir.path()) + "/"; }

    testing_support::TempDir dir;
    TFileFilter pstOnly{QStringLiteral("pst")};
};

TEST_F(FileEnumTest, RecursiveWalkReadsEveryFolderOnceAndFollowsShortcuts)
{
    RecordingClient client(root());
    TFileEnum e(client);
    e.setShortcutResolver(readShortcut);
    e.SetFilter(&pstOnly);
    QStringList progress;
    e.SetOnProgress([&](const QString& folder, bool&) { progress.append(client.relative(folder)); });
    e.EnumFiles(root());

    QStringList reports = client.reports;
    reports.sort();
    // sub is reached twice (as itself and through tosub.lnk, which reports it
    // under the target's path) but read once; "up" is a folder that was read.
    const QString sub = qpath(dir / "sub") + "/";
    // mail.lnk passes the filter through its target d.PST but keeps its own name in the report.
    // Depth is that of the call that reports: deep is found while sub is read, hence D1, and e.pst
    // inside it is F2.
    QStringList expected{"D0 " + client.relative(sub),
                         "D0 sub/",
                         "D1 sub/deep/",
                         "D2 sub/deep/up/",
                         "F0 a.pst",
                         "F0 mail.lnk",
                         "F1 sub/d.PST",
                         "F2 sub/deep/e.pst"};
    expected.sort();
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(progress.size(), 3);  // the top, sub and deep
    EXPECT_FALSE(e.Canceled());
    EXPECT_EQ(e.CurrentSearchRec(), nullptr);
}

TEST_F(FileEnumTest, WithoutShortcutResolutionAShortcutIsAPlainFile)
{
    RecordingClient client(root());
    client.recurse = false;
    TFileEnum e(client);
    e.setShortcutResolver(readShortcut);
    // With no flags set the resolver has no effect: tosub.lnk comes out as a file under its own
    // name, not as the folder it names.
    e.SetFlags({});
    bool sawLnkCandidate = false;
    e.SetOnFilterItem([&](const QString& path, bool& accept) {
        if (path.endsWith(QLatin1String(".lnk")))
            sawLnkCandidate = true;
        accept = path.endsWith(QLatin1String("tosub.lnk"));
    });
    e.EnumFiles(root());
    EXPECT_TRUE(sawLnkCandidate);
    EXPECT_TRUE(client.reports.contains(QStringLiteral("F0 tosub.lnk")));
    EXPECT_EQ(client.reports.filter(QStringLiteral("F")).size(), 1);
}

TEST_F(FileEnumTest, CancelAtTheFirstFolderReportsNothing)
{
    RecordingClient client(root());
    TFileEnum e(client);
    // The handler is called before a folder's entries are reported, so a cancel set at the top
    // leaves no report at all.
    e.SetOnProgress([](const QString&, bool& cancel) { cancel = true; });
    e.EnumFiles(root());
    EXPECT_TRUE(e.Canceled());
    EXPECT_TRUE(client.reports.isEmpty());
}

TEST_F(FileEnumTest, AbortStopsTheFolderAndTheEnclosingOnes)
{
    // A second .pst in deep; with one alone, stopping after the first file there could not be told
    // from a normal end.
    writeFile(dir / "sub" / "deep" / "f.pst");
    RecordingClient client(root());
    TFileEnum e(client);
    e.SetFilter(&pstOnly);
    int filesSeen = 0;
    // Abort is called two levels down, so the calls for sub and for the top must end as well.
    client.onFile = [&](IFileEnum& en, const QString& name) {
        ++filesSeen;
        if (name.contains(QLatin1String("/deep/")))
            en.Abort();
    };
    e.EnumFiles(root());
    // Nothing is reported after the first file of deep.
    ASSERT_FALSE(client.reports.isEmpty());
    EXPECT_TRUE(client.reports.last().contains(QLatin1String("/deep/"))) << client.reports.join(',').toStdString();
    EXPECT_EQ(client.reports.filter(QStringLiteral("deep/")).filter(QStringLiteral("F")).size(), 1);
}

TEST_F(FileEnumTest, ClientExceptionReachesTheCallerAndTheEnumeratorStaysUsable)
{
    RecordingClient client(root());
    TFileEnum e(client);
    client.onFile = [](IFileEnum&, const QString& name) {
        if (name.endsWith(QLatin1String("e.pst")))
            throw std::runtime_error("client failed");
    };
    // e.pst lies in deep, so the exception passes through three nested EnumFiles calls and the
    // client's AddFolder between them.
    EXPECT_THROW(e.EnumFiles(root()), std::runtime_error);
    EXPECT_EQ(e.CurrentSearchRec(), nullptr);

    writeFile(dir / "other" / "g.pst");
    client.onFile = nullptr;
    client.reports.clear();
    e.EnumFiles(qpath(dir / "other") + "/");
    // Depth 0 shows that the levels entered before the exception were left again.
    EXPECT_EQ(client.reports, QStringList{"F0 other/g.pst"});
}

TEST_F(FileEnumTest, FileListTakesFoldersFilesAndShortcuts)
{
    writeFile(dir / "pack.zip");
    writeFile(dir / "list" / "h.pst");
    RecordingClient client(root());
    client.recurse = false;
    TFileEnum e(client);
    e.setShortcutResolver(readShortcut);
    e.SetFilter(&pstOnly);
    e.SetFlags(TFileEnumFlagType::feProcessZip);
    const QString top = root();
    // c.txt fails the filter, missing.pst does not exist, and pack.zip, which holds just an "x",
    // gives nothing. A listed shortcut is reported under its target's path, and a listed folder is
    // read at once without a report of its own. Reports follow the order of the list, so nothing
    // is sorted.
    e.EnumFiles(QStringList{top + "a.pst", top + "c.txt", top + "missing.pst", top + "pack.zip", top + "mail.lnk",
                            top + "list"});
    EXPECT_EQ(client.reports, (QStringList{"F0 a.pst", "F0 sub/d.PST", "F0 list/h.pst"}));
}

TEST_F(FileEnumTest, FreeFunctionFiltersByExtensionList)
{
    QStringList names;
    const TEnumProc proc = [&](IFileEnum& e, const QString& name, bool isFolder) {
        names.append(QFileInfo(name).fileName() + (isFolder ? "/" : ""));
        // Goes down one level: at depth 0 into sub, while deep, seen at depth 1, is named but not
        // entered, so e.pst stays out.
        if (isFolder && e.CurrentRecurseLevel() == 0 && name.endsWith(QLatin1String("/sub/")))
            e.EnumFiles(name);
    };
    EXPECT_TRUE(EnumFiles(qpath(dir.path()), proc, QStringLiteral("ost;pst")));
    names.sort();
    // d.PST comes from the descent into sub; a folder's name part is empty.
    EXPECT_EQ(names, (QStringList{"/", "/", "a.pst", "b.ost", "d.PST"}));
}

}  // namespace

namespace {

// Without a resolver of its own, the enumerator takes a symbolic link named
// like a shortcut to its target.
TEST(FileEnumShortcuts, SymbolicLinkShortcutsAreJudgedByTheirTarget)
{
    testing_support::TempDir dir;
    writeFile(dir / "mail" / "a.pst");
    fs::create_symlink(dir / "mail" / "a.pst", dir / "a.lnk");
    // Points to a file that is never made, so there is just the target's name to judge.
    fs::create_symlink(dir / "gone.pst", dir / "b.lnk");
    const QString root = qpath(dir.path()) + "/";
    RecordingClient client(root);
    client.recurse = false;
    TFileEnum e(client);
    const TFileFilter pst(QStringLiteral("pst"));
    e.SetFilter(&pst);
    e.EnumFiles(root);
    QStringList reports = client.reports;
    reports.sort();
    // The filter judges the target's name; a dangling link is still a .pst.
    EXPECT_EQ(reports, (QStringList{"D0 mail/", "F0 a.lnk", "F0 b.lnk"}));
}

}  // namespace
