/*
 * Pins down how output paths are derived from source paths, destination and folder options,
 * without converting anything. A table drives the first test: each row fills a fresh options
 * object, asks for the name at one index and compares it with the expected path. The remaining
 * tests cover combined output, with and without its control flag, and the numbering that steps
 * past names already taken on disk. Only the rows with "{tmp}" and the numbering test put real
 * entries in a folder, because those results depend on what exists there.
 */
#include "engine/converter/destination_name.h"

#include "foundation/files/temp_names.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

using options::TCustomProperties;

namespace fs = std::filesystem;
using testing_support::qpath;

using engine::BuildDestination;
using engine::GetAutoRenameName;

namespace {

struct DestinationCase {
    // Becomes the test's name, so it must be unique in the table and hold only letters, digits or
    // underscores.
    const char* label;
    std::vector<const char*> sources;
    const char* destination;
    // Zero-based position in the sources; IndexPastTheList passes 2 for a list of two and still
    // expects the named file.
    int index;
    const char* expected;
    bool keepFolders = true;
    // At 0 the sub-folder kept is the one below the sources' shared folder. Above 0, level n keeps
    // the first n - 1 folders of the source path: for /data/in/sub/b.ost, 2 gives /out/data and 3
    // gives /out/data/in. A level deeper than the path keeps the folders there are.
    int level = 0;
    // Treats a single source like a list, so that "/out" is a folder and the result is /out/a.pst.
    bool forced = false;
};

// Sources that need not exist; "{tmp}" is a test folder that does.
const DestinationCase kCases[] = {
    {"KeptSubFolder", {"/in/a.ost", "/in/sub/b.ost", "/in/c.ost"}, "/out", 1, "/out/sub/b.pst"},
    {"KeptTopFile", {"/in/a.ost", "/in/sub/b.ost", "/in/c.ost"}, "/out", 2, "/out/c.pst"},
    {"FlatWithoutKeptFolders", {"/in/a.ost", "/in/sub/b.ost", "/in/c.ost"}, "/out", 1, "/out/b.pst", false},
    {"LevelOne", {"/data/in/a.ost", "/data/in/sub/b.ost"}, "/out", 1, "/out/b.pst", true, 1},
    {"LevelTwo", {"/data/in/a.ost", "/data/in/sub/b.ost"}, "/out", 1, "/out/data/b.pst", true, 2},
    {"LevelThree", {"/data/in/a.ost", "/data/in/sub/b.ost"}, "/out", 1, "/out/data/in/b.pst", true, 3},
    {"LevelDeeperThanPath", {"/data/a.ost", "/data/b.ost"}, "/out", 1, "/out/data/b.pst", true, 5},
    // Without a destination each output lies beside its own source, also
    // when folder structure is kept (not in a copy of its sub-folder).
    {"ManyBesideTheirSources", {"/in/a.ost", "/in/sub/b.ost"}, "", 1, "/in/sub/b.pst"},
    {"IndexPastTheList", {"/in/a.ost", "/in/b.ost"}, "/out/all.pst", 2, "/out/all.pst"},
    {"OneBesideItsSource", {"/in/mail.box.ost"}, "", 0, "/in/mail.box.pst"},
    {"OneIntoNamedFile", {"/in/a.ost"}, "/out/new.pst", 0, "/out/new.pst"},
    {"OneIntoWildcardName", {"/in/x.ost"}, "/out/*.pst", 0, "/out/x.pst"},
    // Wildcard characters of real names are no mask.
    {"OneIntoNameWithWildcards", {"/in/x.ost"}, "/out/o*?.pst", 0, "/out/o*?.pst"},
    {"SourceNameWithWildcards", {"/in/a*.b?.ost", "/in/c.ost"}, "/out", 0, "/out/a*.b?.pst"},
    {"OneIntoFolderByDelimiter", {"/in/a.ost"}, "/out/", 0, "/out/a.pst"},
    {"OneIntoExistingFolder", {"/in/a.ost"}, "{tmp}", 0, "{tmp}/a.pst"},
    {"OneBesideAFolderOfThatName", {"{tmp}/x.ost"}, "", 0, "{tmp}/x0.pst"},
    {"OneForcedAsMany", {"/in/sub/a.ost"}, "/out", 0, "/out/a.pst", true, 0, true},
    {"WebAddress", {"https://host/get?id=1", "https://host/x>Report 1>"}, "/out", 0, "/out/get_id=1.pst", false},
    {"WebAddressNamedInside",
     {"https://host/get?id=1", "https://host/x>Report 1>"},
     "/out",
     1,
     "/out/Report 1.pst",
     false},
};

class BuildDestinationCases : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(BuildDestinationCases, Name)
{
    const DestinationCase& c = GetParam();
    testing_support::TempDir dir;
    // A folder occupies the name x.ost would get, which is why OneBesideAFolderOfThatName expects
    // x0.pst.
    fs::create_directories(dir / "x.pst");
    // Applied to sources, destination and expected path alike, so both sides of the comparison
    // name the same folder. An empty destination stays empty.
    const auto expand = [&](const char* text) {
        return QString::fromUtf8(text).replace(QStringLiteral("{tmp}"), qpath(dir.path()));
    };
    TCustomProperties options;
    options.DefaultExt = QStringLiteral("pst");
    options.setProperty("KeepFolderStructure", c.keepFolders);
    options.setProperty("KeepFolderLevel", c.level);
    for (const char* source : c.sources)
        options.List().Add(expand(source));
    // Needs the complete list, hence after the loop. Only the first source decides whether a row
    // holds web addresses, so a row must not mix them with file paths.
    if (!QString::fromUtf8(c.sources.front()).startsWith(QLatin1String("http")))
        options.List().FindBasePath();
    options.SetDestination(expand(c.destination));
    EXPECT_EQ(BuildDestination(options, c.index, c.forced), expand(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, BuildDestinationCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BuildDestination, CombinedOutput)
{
    TCustomProperties options;
    options.DefaultExt = QStringLiteral("pst");
    options.List().Add(QStringLiteral("/in/a.ost"));
    options.List().Add(QStringLiteral("/in/b.ost"));
    options.SetDestination(QStringLiteral("/out/all.pst"));
    options.SetCombineFiles(true);
    EXPECT_EQ(BuildDestination(options, 0, false), QStringLiteral("/out/all.pst"));

    // Combining stays on and only this flag is cleared: the result moves from the destination to a
    // temporary name, different for each source.
    options.SetPropertyOptions(options.PropertyOptions() & ~TCustomProperties::potControlCombine);
    const QString first = BuildDestination(options, 0, false);
    const QString second = BuildDestination(options, 1, false);
    const QString prefix = foundation::GetTempDir() + QStringLiteral("combine_{");
    EXPECT_TRUE(first.startsWith(prefix)) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QLatin1String("}.pst"))) << first.toStdString();
    // The prefix already counts the opening brace; 36 characters of identifier follow, then the 5
    // of "}.pst".
    EXPECT_EQ(first.size(), prefix.size() + 36 + 5);
    EXPECT_NE(first, second);
}

TEST(GetAutoRenameName, CountsPastTakenFilesAndFolders)
{
    testing_support::TempDir dir;
    const QString report = qpath(dir / "report.pdf");
    // Numbering starts at 000 even though report.pdf itself does not exist.
    EXPECT_EQ(GetAutoRenameName(report), qpath(dir / "report (000).pdf"));
    std::ofstream(dir / "report (000).pdf") << "x";
    // A folder blocks a name just as a file does, so with 000 and 001 taken the next is 002.
    fs::create_directories(dir / "report (001).pdf");
    EXPECT_EQ(GetAutoRenameName(report), qpath(dir / "report (002).pdf"));
    // A "?" is a plain character of a Linux name, not the counter.
    EXPECT_EQ(GetAutoRenameName(qpath(dir / "what?.pdf")), qpath(dir / "what? (000).pdf"));
    // With no extension the counter goes at the very end.
    EXPECT_EQ(GetAutoRenameName(qpath(dir / "notes")), qpath(dir / "notes (000)"));
}

}  // namespace
