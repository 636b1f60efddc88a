/*
 * Checks how the destination path is chosen, from an explicit value, from the list of sources or
 * from a command line value. Each test runs in a temporary current folder, because relative values
 * are resolved against it. The last used folder is static and shared by all options objects, so
 * the fixture clears it before and after each test. A subclass with a fixed documents folder makes
 * the fallback the same on every machine.
 */
#include "options/custom_properties.h"

#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>

using options::TCustomProperties;

namespace {

class FixedFolderOptions : public TCustomProperties {
public:
    QString GetDefaultFolder() const override { return QStringLiteral("/home/a/Documents"); }
};

using testing_support::qpath;

// Runs with a temporary current folder and no remembered destination.
class Destination : public ::testing::Test {
protected:
    // The old current folder is saved before it is changed. Starting in "sub" below "work" gives a
    // value such as "../x/out.pst" a known parent to climb to.
    void SetUp() override
    {
        m_oldCwd = QDir::currentPath();
        std::filesystem::create_directories(dir / "work" / "sub");
        std::filesystem::create_directories(dir / "existing");
        QDir::setCurrent(qpath(dir / "work" / "sub"));
        TCustomProperties::LastDestinationFolder.clear();
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time that folder is removed.
    void TearDown() override
    {
        QDir::setCurrent(m_oldCwd);
        TCustomProperties::LastDestinationFolder.clear();
    }
    testing_support::TempDir dir;
    QString m_oldCwd;
};

TEST_F(Destination, SetDestinationRemembersItsFolder)
{
    FixedFolderOptions options;
    // An existing folder is remembered whole, with a slash added. For a file path only the folder
    // part is kept, and a bare file name clears the memory.
    options.SetDestination(qpath(dir / "existing"));
    EXPECT_EQ(TCustomProperties::LastDestinationFolder, qpath(dir / "existing") + u'/');
    options.SetDestination(QStringLiteral("/out/new/x.pst"));
    EXPECT_EQ(TCustomProperties::LastDestinationFolder, QStringLiteral("/out/new/"));
    options.SetDestination(QStringLiteral("x.pst"));
    EXPECT_EQ(TCustomProperties::LastDestinationFolder, QString());
}

TEST_F(Destination, InitDestinationFromSources)
{
    FixedFolderOptions options;
    options.DefaultExt = QStringLiteral("pst");
    options.List().Add(QStringLiteral("/nonexistent/in/a.ost"));
    // The base path is worked out on request, so this comes after the sources are added and before
    // InitDestination.
    options.List().FindBasePath();
    ASSERT_TRUE(options.InitDestination());
    // The base folder cannot be written: the documents folder is used.
    EXPECT_EQ(options.Destination(), QStringLiteral("/home/a/Documents/a.pst"));

    FixedFolderOptions writable;
    writable.DefaultExt = QStringLiteral("pst");
    writable.List().Add(qpath(dir / "existing" / "b.ost"));
    writable.List().Add(qpath(dir / "existing" / "c.ost"));
    writable.List().FindBasePath();
    writable.InitDestination();
    // With two sources there is no single file name to derive, so the destination is just their
    // folder, ending in a slash.
    EXPECT_EQ(writable.Destination(), qpath(dir / "existing") + u'/');

    // A remembered folder wins over the documents fallback used above, and the name still comes
    // from the source: a.ost gives /last/a.pst.
    TCustomProperties::LastDestinationFolder = QStringLiteral("/last/");
    options.InitDestination();
    EXPECT_EQ(options.Destination(), QStringLiteral("/last/a.pst"));
}

TEST_F(Destination, CommandLineDestination)
{
    const QString cwd = qpath(dir / "work" / "sub");
    const QString existing = qpath(dir / "existing");
    const struct {
        const char* name;
        std::vector<const char*> sources;
        QString value;
        bool keepFolders;
        QString destination;
        // The type read from a "*.ext" mask and handed back through the second argument; empty for
        // every value that is not such a mask.
        const char* convertType;
    } cases[] = {
        {"relative_name", {"a.ost"}, QStringLiteral("out.pst"), true, cwd + QStringLiteral("/out.pst"), ""},
        {"parent_parts",
         {},
         QStringLiteral("../x/out.pst"),
         true,
         qpath(dir / "work") + QStringLiteral("/x/out.pst"),
         ""},
        {"beside_source", {"/in/a.ost"}, QStringLiteral("out.pst"), true, QStringLiteral("/in/out.pst"), ""},
        {"absolute", {"/in/a.ost"}, QStringLiteral("/o/r.pst"), true, QStringLiteral("/o/r.pst"), ""},
        {"folder_keeps_structure", {"b/a.ost"}, existing, true, existing + QStringLiteral("/b/a.pst"), ""},
        {"folder_name_only", {"b/a.ost"}, existing + u'/', false, existing + QStringLiteral("/a.pst"), ""},
        {"wildcard", {"/in/a.ost", "/in/b.ost"}, QStringLiteral("/o/*.eml"), true, QStringLiteral("/o/"), "eml"},
        // Wildcard characters are a mask only as the whole name "*.ext";
        // anywhere else they are characters of the name.
        {"wildcard_characters_in_a_name",
         {"/in/a*b?.ost"},
         QStringLiteral("/o/o*?.pst"),
         true,
         QStringLiteral("/o/o*?.pst"),
         ""},
        {"wildcard_characters_beside_the_source",
         {"/in/a*b?.ost"},
         QStringLiteral("o*?.pst"),
         true,
         QStringLiteral("/in/o*?.pst"),
         ""},
        {"empty_takes_source_name", {"/in/a.ost"}, QString(), true, QStringLiteral("/in/"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new object, but the static remembered folder is not cleared between
        // cases.
        FixedFolderOptions options;
        options.DefaultExt = QStringLiteral("pst");
        // Decides whether "b/a.ost" sent to a folder becomes b/a.pst or just a.pst below it.
        options.setProperty("KeepFolderStructure", c.keepFolders);
        for (const char* s : c.sources)
            options.List().Add(QString::fromUtf8(s));
        QString convertType;
        options.CmdSetDestination(c.value, convertType);
        EXPECT_EQ(options.Destination(), c.destination);
        EXPECT_EQ(convertType.toStdString(), c.convertType);
    }
}

}  // namespace
