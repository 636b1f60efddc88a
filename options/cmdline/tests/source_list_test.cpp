/*
 * Checks how source texts (files, folders, masks, links, web addresses and list files) become the
 * file list of an options object. A fixture builds a small tree in a temporary folder and makes it
 * the current directory, so relative names can be resolved. The tests set up a TSourceList bound
 * to a TCustomProperties, feed it sources, and read the result from the options' List(), shortened
 * to paths relative to the tree. The filter, recursion and sort settings must be in place before a
 * source is added.
 */
#include "options/cmdline/source_list.h"

#include "foundation/core/error.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>

using options::EFileNotFound;
using options::MakeAbsolutePath;
using options::scName;
using options::scUnsorted;
using options::TCustomProperties;
using options::TSortCriteria;
using options::TSourceList;

namespace fs = std::filesystem;
using testing_support::qpath;

namespace {

// Parent folders are created first, because opening a stream doesn't create them.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// in/{a.ost, b.OST, c.txt, ~$lock.ost, z9.ost, z10.ost, sub/d.ost},
// in2/e.ost, an empty folder, and a link to in/a.ost.
class SourceTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"in/a.ost", "in/b.OST", "in/c.txt", "in/~$lock.ost", "in/z9.ost", "in/z10.ost",
                                 "in/sub/d.ost", "in2/e.ost"})
            touch(dir / name);
        fs::create_directories(dir / "empty");
        fs::create_symlink(dir / "in" / "a.ost", dir / "mail.lnk");
        // The current directory belongs to the whole process, so the old one is kept and put back
        // in TearDown, before the temporary folder is destroyed with the fixture.
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(root());
    }
    void TearDown() override { QDir::setCurrent(m_oldCwd); }

    QString root() const { return qpath(dir.path()); }
    // "{root}" in text becomes the fixture folder.
    QString expand(const char* text) const { return QString::fromUtf8(text).replace(QStringLiteral("{root}"), root()); }
    // Strips the fixture folder and the slash after it, so "{root}/in/a.ost" reads "in/a.ost". A
    // path outside the folder, such as a web address, is returned whole.
    std::vector<std::string> relativeList(TCustomProperties& options) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < options.List().Count(); ++i) {
            const QString path = options.List().GetPath(i);
            names.push_back((path.startsWith(root() + u'/') ? path.mid(root().size() + 1) : path).toStdString());
        }
        return names;
    }

    testing_support::TempDir dir;
    QString m_oldCwd;
};

// The trailing fields have defaults, so a row lists only what it needs up to its last special
// setting. A null error means that no exception may be raised.
struct SourceCase {
    const char* label;
    std::vector<const char*> sources;
    std::vector<std::string> expected;
    const char* error = nullptr;  // expected EFileNotFound text
    const char* defFilter = "ost";
    bool recursive = false;
    TSortCriteria sort = scUnsorted;
    bool ignoreInvalid = false;
};

// The tree makes the rules visible: "~$lock.ost" is left out even with an empty filter, and
// "c.txt" is dropped by the folder filter but accepted when named directly. By default z9 comes
// before z10, by name after it. A recursive run puts a folder's own files before those of its
// subfolder.
const SourceCase kSourceCases[] = {
    {"FolderTakesOwnExtensionsWithoutLockFiles", {"{root}/in"}, {"in/a.ost", "in/b.OST", "in/z9.ost", "in/z10.ost"}},
    {"FolderWithTrailingDelimiter", {"{root}/in/"}, {"in/a.ost", "in/b.OST", "in/z9.ost", "in/z10.ost"}},
    {"FolderRecursive",
     {"{root}/in"},
     {"in/a.ost", "in/b.OST", "in/z9.ost", "in/z10.ost", "in/sub/d.ost"},
     nullptr,
     "ost",
     true},
    {"FolderWithoutProgramFilterTakesEveryFile",
     {"{root}/in"},
     {"in/a.ost", "in/b.OST", "in/c.txt", "in/z9.ost", "in/z10.ost"},
     nullptr,
     ""},
    {"FolderSortedByName",
     {"{root}/in"},
     {"in/a.ost", "in/b.OST", "in/z10.ost", "in/z9.ost"},
     nullptr,
     "ost",
     false,
     scName},
    {"MaskListFoldersInOrderMet",
     {"{root}/in2/*.ost;{root}/in/*.ost"},
     {"in2/e.ost", "in/a.ost", "in/b.OST", "in/z9.ost", "in/z10.ost"}},
    {"MaskWithQuestionMark", {"{root}/in/z?.ost"}, {"in/z9.ost"}},
    {"SingleFile", {"{root}/in/c.txt"}, {"in/c.txt"}},
    {"RelativeFileMadeAbsolute", {"in/a.ost"}, {"in/a.ost"}},
    {"SourcesKeepTheirOrder", {"{root}/in2/e.ost", "{root}/in/a.ost"}, {"in2/e.ost", "in/a.ost"}},
    {"LinkFollowed", {"{root}/mail.lnk"}, {"in/a.ost"}},
    {"WebAddressUnchanged", {"https://example.com/get?id=1"}, {"https://example.com/get?id=1"}},
    {"MaskMatchingNothing",
     {"{root}/in/*.pst"},
     {},
     "No files found in the folder\r\n{root}/in/*.pst\rmatching mask\r\n*.pst"},
    {"FolderWithoutOwnFiles", {"{root}/empty"}, {}, "No files found in the folder\r\n{root}/empty"},
    {"MissingFile", {"{root}/in/missing.ost"}, {}, "No files found matching mask\r\n{root}/in/missing.ost"},
    {"MissingFileIgnored", {"{root}/in/missing.ost"}, {}, nullptr, "ost", false, scUnsorted, true},
};

class CreateFileList : public SourceTree, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(CreateFileList, Sources)
{
    const SourceCase& c = GetParam();
    TCustomProperties options;
    TSourceList sources(options);
    sources.DefFilter = QString::fromUtf8(c.defFilter);
    sources.Recursive = c.recursive;
    sources.SortCriteria = c.sort;
    sources.IgnoreInvalidSource = c.ignoreInvalid;
    try {
        for (const char* source : c.sources)
            sources.CreateFileList(expand(source));
        // Reached only if no source raised an error, so a row that expects one fails here.
        EXPECT_EQ(c.error, nullptr) << "no error raised";
    } catch (const EFileNotFound& e) {
        // An unexpected error ends the test with its message before the null text is used.
        ASSERT_NE(c.error, nullptr) << e.what();
        EXPECT_EQ(QString::fromUtf8(e.what()), expand(c.error));
    }
    // Also checked after an expected error: a failed source must leave nothing in the list.
    EXPECT_EQ(relativeList(options), c.expected);
}

// The label becomes part of the test name, so it must be unique and consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, CreateFileList, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SourceTree, ListFileLinesWithQuotesBlankLinesAndByteOrderMark)
{
    // Mixes quoted and bare lines, an empty line and two kinds of line end. The folder in the
    // middle must be expanded through the filter to its single file.
    const QString text = expand("\"{root}/in/a.ost\"\r\n\r\n{root}/in2\r\n\"{root}/in/z9.ost\"\n");
    QFile file(qpath(dir / "list.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is passed explicitly for the two mark bytes. The text follows as raw 16-bit
    // units, hence size() * 2 bytes, in the byte order of the machine.
    file.write("\xFF\xFE", 2);  // UTF-16LE
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    file.close();

    TCustomProperties options;
    TSourceList sources(options);
    sources.DefFilter = QStringLiteral("ost");
    sources.ReadListFile(qpath(dir / "list.txt"));
    EXPECT_EQ(relativeList(options), (std::vector<std::string>{"in/a.ost", "in2/e.ost", "in/z9.ost"}));
    EXPECT_EQ(options.List().BasePath(), root() + u'/');

    EXPECT_THROW(sources.ReadListFile(qpath(dir / "no-list.txt")), foundation::EFOpenError);
}

TEST_F(SourceTree, TextOfSourcesReplacesTheList)
{
    TCustomProperties options;
    TSourceList sources(options);
    sources.CreateFileList(expand("{root}/in2/e.ost"));
    // The earlier entry for in2/e.ost must be gone afterwards, whereas repeated CreateFileList
    // calls append. The empty line between the two names adds nothing.
    sources.xCreateFileList(expand("{root}/in/a.ost\n\n{root}/in/c.txt\n"));
    EXPECT_EQ(relativeList(options), (std::vector<std::string>{"in/a.ost", "in/c.txt"}));
}

TEST_F(SourceTree, HandlerReplacesTheBuilding)
{
    TCustomProperties options;
    TSourceList sources(options);
    QStringList seen;
    // With a handler set, the source goes to it, already made absolute, and the list stays empty.
    sources.OnCreateFileList = [&seen](const QString& path) { seen.append(path); };
    sources.CreateFileList(QStringLiteral("in/a.ost"));
    EXPECT_EQ(seen, QStringList{root() + QStringLiteral("/in/a.ost")});
    EXPECT_EQ(options.List().Count(), 0);
}

// Expected values start from the current directory, as the function's do. "sub/../b.ost" is
// reduced to "b.ost", but the delimiter ending "sub/" is kept. Schemes are recognised in either
// letter case, and acceptRelative returns the name untouched.
TEST(MakeAbsolutePath, RelativeNamesOnly)
{
    const QString cwd = QDir::currentPath();
    const struct {
        const char* path;
        bool acceptRelative;
        QString expected;
    } cases[] = {
        {"a.ost", false, cwd + QStringLiteral("/a.ost")},
        {"sub/../b.ost", false, cwd + QStringLiteral("/b.ost")},
        {"sub/", false, cwd + QStringLiteral("/sub/")},
        {"/abs/c.ost", false, QStringLiteral("/abs/c.ost")},
        {"HTTP://host/x", false, QStringLiteral("HTTP://host/x")},
        {"ftp://host/x", false, QStringLiteral("ftp://host/x")},
        {"a.ost", true, QStringLiteral("a.ost")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MakeAbsolutePath(QString::fromUtf8(c.path), c.acceptRelative), c.expected);
    }
}

}  // namespace
