/*
 * Checks the functions that take paths apart and rebuild them as plain text, without touching the
 * file system. One parameterised test applies the function named in a table row to its input, and
 * several tables feed it. The recurring rule is that a backslash delimits only in text that holds
 * no slash, so the same characters can split in one row and stay together in another. The tests
 * after the tables cover functions with a different signature or inputs too long for a table.
 */
#include "foundation/files/path_text.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

#include <functional>

using namespace foundation;

namespace {

// A row brings its own function, so tables for different functions can share one test. A lambda
// without captures fits as well, which is how a function with a second argument gets into a table.
struct PathCase {
    // Used only in test names and failure messages; the call goes through the pointer below.
    const char* function;
    QString (*apply)(const QString&);
    const char* input;
    const char* expected;
};

// Shows a failing row as a call, such as Add("/tmp/a"). It must stay in the namespace of PathCase
// for GoogleTest to find it.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.function << "(\"" << c.input << "\")";
}

// Each table below is a separate instantiation with its own prefix, which keeps the test names
// apart.
class PathRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRule, GivesExpectedText)
{
    const PathCase& c = GetParam();
    // Input and expected text are both UTF-8; toStdString converts the result back to it for the
    // comparison.
    EXPECT_EQ(c.apply(QString::fromUtf8(c.input)).toStdString(), c.expected);
}

// The result has exactly the given length: "C:\" takes three characters, so 255 leaves 252
// letters. The length must be at least 3, as a smaller one would turn negative and wrap to a huge
// size.
const std::string longDrivePath(int length)
{
    return "C:\\" + std::string(static_cast<std::size_t>(length - 3), 'a');
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AddTrailingDelimiter, PathRule, ::testing::Values(
    PathCase{"Add", AddTrailingDelimiter, "", ""},
    PathCase{"Add", AddTrailingDelimiter, "/tmp/a", "/tmp/a/"},
    PathCase{"Add", AddTrailingDelimiter, "/tmp/a/", "/tmp/a/"},
    PathCase{"Add", AddTrailingDelimiter, "/", "/"},
    PathCase{"Add", AddTrailingDelimiter, "name", "name/"},          // a POSIX name
    PathCase{"Add", AddTrailingDelimiter, "C", "C/"},                // no drive letters here
    PathCase{"Add", AddTrailingDelimiter, "C:", "C:\\"},             // Windows-style text
    PathCase{"Add", AddTrailingDelimiter, "C:\\a", "C:\\a\\"},
    PathCase{"Add", AddTrailingDelimiter, "a/b\\c", "a/b\\c/"},      // any "/" wins
    PathCase{"Add", AddTrailingDelimiter, "x\\", "x\\"},
    PathCase{"Add", AddTrailingDelimiter, "Desktop\\Main", "Desktop\\Main\\"}),
                         testing_support::namedBy([](const PathCase& c) { return std::string(c.function) + " " + c.input; }));

// At most one delimiter goes, so two at the end leave one. The delimiter of a root stays, because
// "C:" without it would no longer name the root of the drive. A digit before the colon makes no
// drive, so "1:\" loses its backslash.
INSTANTIATE_TEST_SUITE_P(RemoveTrailingDelimiter, PathRule, ::testing::Values(
    PathCase{"Remove", RemoveTrailingDelimiter, "C:\\", "C:\\"},
    PathCase{"Remove", RemoveTrailingDelimiter, "c:/", "c:/"},
    PathCase{"Remove", RemoveTrailingDelimiter, "\\", "\\"},
    PathCase{"Remove", RemoveTrailingDelimiter, "/", "/"},
    PathCase{"Remove", RemoveTrailingDelimiter, "a\\\\", "a\\"},
    PathCase{"Remove", RemoveTrailingDelimiter, "/tmp/a//", "/tmp/a/"},
    PathCase{"Remove", RemoveTrailingDelimiter, "/tmp/a", "/tmp/a"},
    PathCase{"Remove", RemoveTrailingDelimiter, "1:\\", "1:"}),
                         testing_support::namedBy([](const PathCase& c) { return std::string(c.function) + " " + c.input; }));     // not a drive

// The path part keeps its last delimiter, so path and name together give the input again. An
// extension starts at the last dot of the name: "x.tar.gz" gives ".gz", and the dot in "/a.b/c"
// does not count. The lower-case variant drops the dot as well.
INSTANTIATE_TEST_SUITE_P(Parts, PathRule, ::testing::Values(
    PathCase{"PathPart", ExtractFilePathPart, "/a/b.txt", "/a/"},
    PathCase{"PathPart", ExtractFilePathPart, "C:\\a\\b.txt", "C:\\a\\"},
    PathCase{"PathPart", ExtractFilePathPart, "b.txt", ""},
    PathCase{"NamePart", ExtractFileNamePart, "/a/b.txt", "b.txt"},
    PathCase{"NamePart", ExtractFileNamePart, "a\\b/c", "c"},
    PathCase{"NamePart", ExtractFileNamePart, "b.txt", "b.txt"},
    PathCase{"NamePart", ExtractFileNamePart, "/a/", ""},
    PathCase{"Ext", ExtractFileExt, "/a.b/c", ""},                    // dot of a folder
    PathCase{"Ext", ExtractFileExt, "x.tar.gz", ".gz"},
    PathCase{"Ext", ExtractFileExt, "x.", "."},
    PathCase{"ExtLower", ExtractFileExtLower, "/a/B.PST", "pst"},
    PathCase{"ExtLower", ExtractFileExtLower, "a.ÄB", "Äb"},          // ASCII letters only
    PathCase{"ExtLower", ExtractFileExtLower, "noext", ""}),
                         testing_support::namedBy([](const PathCase& c) { return std::string(c.function) + " " + c.input; }));

// On this system "\\" is a character of a name wherever the text is a path
// (holds a "/"); only Windows-style text is split at it.
INSTANTIATE_TEST_SUITE_P(BackslashInNames, PathRule, ::testing::Values(
    PathCase{"NamePart", ExtractFileNamePart, "/mail/a\\b.ost", "a\\b.ost"},
    PathCase{"NamePart", ExtractFileNamePart, "./a\\b.ost", "a\\b.ost"},
    PathCase{"NamePart", ExtractFileNamePart, "Desktop\\Main", "Main"},
    PathCase{"PathPart", ExtractFilePathPart, "/mail/a\\b.ost", "/mail/"},
    PathCase{"PathPart", ExtractFilePathPart, "/we\\ird/c.ost", "/we\\ird/"},
    PathCase{"Ext", ExtractFileExt, "/m/a.b\\c", ".b\\c"},
    PathCase{"ChangeExt", [](const QString& p) { return ChangeFileExt(p, ".pst"); }, "/m/a\\b.ost", "/m/a\\b.pst"},
    PathCase{"Add", AddTrailingDelimiter, "/m/x\\", "/m/x\\/"},
    PathCase{"Remove", RemoveTrailingDelimiter, "/m/x\\", "/m/x\\"},
    PathCase{"Remove", RemoveTrailingDelimiter, "x\\", "x"},
    PathCase{"Normalize", NormalizePath, "/m/a\\..\\b", "/m/a\\..\\b"},
    PathCase{"Normalize", NormalizePath, "/m/x\\..", "/m/x\\.."},
    PathCase{"Normalize", NormalizePath, "/m/x\\/../y", "/m/y"},
    PathCase{"FileSystemName", FileSystemNamePart, "a\\b.ost", "a\\b.ost"},
    PathCase{"FileSystemName", FileSystemNamePart, "/m/a\\b.ost", "a\\b.ost"},
    PathCase{"FileSystemPath", FileSystemPathPart, "a\\b.ost", ""},
    PathCase{"FileSystemPath", FileSystemPathPart, "x/a\\b.ost", "x/"}),
                         testing_support::namedBy([](const PathCase& c) { return std::string(c.function) + " " + c.input; }));
// clang-format on

TEST(PathDelimiters, BackslashDelimitsOnlyWindowsStyleText)
{
    // The text decides about the character: the same backslash delimits in "a\b" but not in
    // "/a\b", where a slash is present.
    EXPECT_TRUE(IsPathDelimiterOf("a\\b", u'\\'));
    EXPECT_FALSE(IsPathDelimiterOf("/a\\b", u'\\'));
    EXPECT_TRUE(IsPathDelimiterOf("/a\\b", u'/'));
    EXPECT_TRUE(EndsWithPathDelimiter("C:\\"));
    EXPECT_FALSE(EndsWithPathDelimiter("/m/x\\"));
    // Empty text has no last character to look at.
    EXPECT_FALSE(EndsWithPathDelimiter(""));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(NormalizePath, PathRule, ::testing::Values(
    PathCase{"Normalize", NormalizePath, "C:\\a\\b\\..\\c", "C:\\a\\c"},
    PathCase{"Normalize", NormalizePath, "C:\\a\\b\\..", "C:\\a"},
    PathCase{"Normalize", NormalizePath, "C:\\a\\b\\..\\", "C:\\a\\"},
    PathCase{"Normalize", NormalizePath, "C:\\..\\", ""},
    PathCase{"Normalize", NormalizePath, "", ""},
    PathCase{"Normalize", NormalizePath, "  /a/b/../c  ", "/a/c"},
    PathCase{"Normalize", NormalizePath, "/a/b/c/../../d/", "/a/d/"},
    PathCase{"Normalize", NormalizePath, "/a/b/..", "/a"},
    PathCase{"Normalize", NormalizePath, "/../x", "/x"},
    PathCase{"Normalize", NormalizePath, "/..", "/"},
    PathCase{"Normalize", NormalizePath, "/a/b", "/a/b"}),
                         testing_support::namedBy([](const PathCase& c) { return std::string(c.function) + " " + c.input; }));

// A short path must come back unchanged; the lengths around the limit are tested separately below.
INSTANTIATE_TEST_SUITE_P(AddLongPathPrefix, PathRule, ::testing::Values(
    PathCase{"Prefix", AddLongPathPrefix, "/short", "/short"}),
                         testing_support::namedBy([](const PathCase& c) { return std::string(c.function) + " " + c.input; }));
// clang-format on

TEST(AddLongPathPrefix, OnlyLongDrivePathsGetThePrefix)
{
    // The first two rows sit on either side of the limit: 255 characters, drive included, are left
    // alone and 256 get the prefix. The other rows are longer still, but do not start with a
    // drive.
    struct Case {
        std::string path;
        bool prefixed;
    } cases[] = {
        {longDrivePath(255), false},
        {longDrivePath(256), true},
        {"\\\\server\\" + std::string(290, 's'), false},
        {"http://" + std::string(300, 'h'), false},
        {"/" + std::string(400, 'p'), false},  // POSIX paths have no length prefix
    };
    for (const Case& c : cases) {
        // The message shows the first 12 characters and the length, as the whole path would run to
        // hundreds of characters.
        SCOPED_TRACE(c.path.substr(0, 12) + "... length " + std::to_string(c.path.size()));
        const QString path = QString::fromStdString(c.path);
        // The prefix goes in front and the path itself stays as it was.
        EXPECT_EQ(AddLongPathPrefix(path), c.prefixed ? QStringLiteral("\\\\?\\") + path : path);
    }
}

TEST(FileExtensions, ForceDefaultExt)
{
    // The extension may be given with or without its dot; the result has one dot either way.
    EXPECT_EQ(ForceDefaultExt("out", ".pst"), "out.pst");
    EXPECT_EQ(ForceDefaultExt("out", "pst"), "out.pst");
    // An extension that is already there wins over the default.
    EXPECT_EQ(ForceDefaultExt("out.bat", "pst"), "out.bat");
    // An empty default still adds the dot.
    EXPECT_EQ(ForceDefaultExt("out", ""), "out.");
    // The dot belongs to the folder, so the name counts as having no extension.
    EXPECT_EQ(ForceDefaultExt("a.b/out", "pst"), "a.b/out.pst");
}

TEST(FileExtensions, IsFileExtComparesWithOrWithoutTheDot)
{
    EXPECT_TRUE(IsFileExt("/x/Mail.OST", ".ost"));
    EXPECT_TRUE(IsFileExt("/x/Mail.OST", "ost"));
    EXPECT_FALSE(IsFileExt("/x/Mail.OST", "pst"));
    // Only a dot in front is optional; one at the end is part of the text and prevents the match.
    EXPECT_FALSE(IsFileExt("/x/Mail.OST", "OST."));
    // An empty extension matches a name that has none.
    EXPECT_TRUE(IsFileExt("/x/noext", ""));
    // Unlike ExtractFileExtLower, which changes ASCII letters only, this comparison also treats
    // "Ä" and "ä" as equal.
    EXPECT_TRUE(IsFileExt("/x/Ä.ÄÖ", ".äö"));  // without regard to case beyond ASCII
}

TEST(FileExtensions, IsFileExtInTakesTheDotRuleFromTheFirstEntry)
{
    // The first entry starts with a dot, so the entries are compared with ".pst", without regard
    // to case.
    EXPECT_TRUE(IsFileExtIn("a.pst", {".ost", ".PST"}));
    EXPECT_TRUE(IsFileExtIn("a.pst", {"ost", "pst"}));
    // The first entry has no dot, so ".pst" is compared with "pst" and fails.
    EXPECT_FALSE(IsFileExtIn("a.pst", {"ost", ".pst"}));
    // An empty list matches nothing and has no first entry to take the rule from.
    EXPECT_FALSE(IsFileExtIn("a.pst", {}));
}

TEST(FileExtensions, ChangeFileExt)
{
    EXPECT_EQ(ChangeFileExt("/a/b.ost", ".pst"), "/a/b.pst");
    // The name has no extension, so the new one is appended and the dot in the folder is left
    // alone.
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".pst"), "/a.d/b.pst");
    // Only the last extension is replaced, and an empty replacement removes it together with its
    // dot: "b.x.y" becomes "b.x".
    EXPECT_EQ(ChangeFileExt("b.x.y", ""), "b.x");
}

}  // namespace
