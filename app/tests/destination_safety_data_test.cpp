// What the program does to the files the user names: it refuses to append a
// store to itself, to write a PST another run is writing, to log into
// anything but a regular file; a disk that fills ends the run with the
// system's reason and leaves a PST that opens and holds what it claims.

#include "app/tests/server_road.h"
#include "app/tests/store_folders.h"
#include "testing/file_helpers.h"
#include "testing/file_size_limit.h"
#include "testing/test_data.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::builtProgram;
using testing_support::runProgram;

namespace {

std::string tarvel()
{
    return builtProgram("tarvel").string();
}

// "tarvel: done: FOLDER: N items converted" lines: folder and count.
std::vector<std::pair<QString, int>> claims(const std::string& output)
{
    static const QRegularExpression line(QStringLiteral("^tarvel: done: (.*): (\\d+) items? converted$"),
                                         QRegularExpression::MultilineOption);
    std::vector<std::pair<QString, int>> found;
    for (auto it = line.globalMatch(QString::fromStdString(output)); it.hasNext();) {
        const auto m = it.next();
        found.emplace_back(m.captured(1), m.captured(2).toInt());
    }
    return found;
}

// Every folder the run reported converted holds at least that many items.
void expectClaimsHeld(const fs::path& pst, const std::string& output, const QMap<QString, int>& before = {})
{
    const QMap<QString, int> written = app_test::folderItemCounts(pst);
    for (const auto& [folder, count] : claims(output)) {
        int best = -1;
        for (auto it = written.begin(); it != written.end(); ++it)
            if (it.key() == folder || it.key().endsWith(QLatin1Char('\\') + folder))
                best = std::max(best, it.value() - before.value(it.key()));
        EXPECT_GE(best, count) << folder.toStdString() << " claimed " << count << "\n" << output;
    }
}

}  // namespace

TEST(DestinationSafety, SourceAndDestinationTheSameFileIsRefused)
{
    const fs::path original = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    ASSERT_FALSE(original.empty());
    testing_support::TempDir dir;
    const fs::path store = dir / "store.pst";
    fs::copy_file(original, store);
    fs::create_symlink(store, dir / "link.pst");
    fs::create_hard_link(store, dir / "hard.pst");
    const std::string before = testing_support::readFileBytes(store);
    // Without a destination it is the source's name with ".pst" in the current
    // folder: the source itself when run in its folder.
    std::string output;
    EXPECT_EQ(runProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" store.pst", "sh", dir.path().string(), tarvel()},
                         &output),
              4)
        << output;
    EXPECT_NE(output.find("The source and the destination are the same file"), std::string::npos) << output;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{store.string(), store.string()},
                                               {store.string(), (dir / "link.pst").string()},
                                               {(dir / "hard.pst").string(), store.string()},
                                               {store.string(), (dir / "." / "store.pst").string()}}) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> argv{tarvel()};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(runProgram(argv, &output), 4) << output;
        EXPECT_NE(output.find("The source and the destination are the same file"), std::string::npos) << output;
        EXPECT_EQ(testing_support::readFileBytes(store), before);
    }
}

// Wildcard characters in real names are characters of the names: the source
// is that file alone, however many its mask would find, and the destination
// is made under its own name, not taken as a mask for the source's name.
TEST(DestinationSafety, WildcardCharactersInNamesAreNoMasks)
{
    const fs::path original = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    const fs::path other = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(original.empty() || other.empty());
    testing_support::TempDir dir;
    const fs::path source = dir / "a*b?.pst";
    fs::copy_file(original, source);
    fs::copy_file(other, dir / "aXbY.pst");
    const std::string before = testing_support::readFileBytes(source);
    std::string output;
    ASSERT_EQ(runProgram({tarvel(), original.string(), (dir / "plain.pst").string()}, &output), 0) << output;
    const QMap<QString, int> expected = app_test::folderItemCounts(dir / "plain.pst");
    for (const std::string& destination : {(dir / "o*?.pst").string(), std::string("o*?.pst")}) {
        SCOPED_TRACE(destination);
        fs::remove(dir / "o*?.pst");
        EXPECT_EQ(runProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\" \"$4\"", "sh", dir.path().string(),
                              tarvel(), source.string(), destination},
                             &output),
                  0)
            << output;
        EXPECT_EQ(testing_support::readFileBytes(source), before);
        ASSERT_TRUE(fs::is_regular_file(dir / "o*?.pst")) << output;
        EXPECT_EQ(app_test::folderItemCounts(dir / "o*?.pst"), expected);
    }
}

TEST(DestinationSafety, SecondWriterOfAPstIsRefused)
{
    const fs::path original = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    const fs::path source = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(original.empty() || source.empty());
    testing_support::TempDir dir;
    const fs::path store = dir / "store.pst";
    fs::copy_file(original, store);
    const std::string before = testing_support::readFileBytes(store);
    {
        const int held = ::open(store.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        std::string output;
        EXPECT_EQ(runProgram({tarvel(), source.string(), store.string()}, &output), 4) << output;
        EXPECT_NE(output.find("is being written by another program"), std::string::npos) << output;
        ::close(held);
    }
    EXPECT_EQ(testing_support::readFileBytes(store), before);
    std::string output;
    EXPECT_EQ(runProgram({tarvel(), source.string(), store.string()}, &output), 0) << "free again\n" << output;
}

// A destination that is a symbolic link leading nowhere: nothing is made
// through it (neither its target nor a folder on the way), on either road,
// and the refusal names the destination and says what it is, not that
// another program made it.
TEST(DestinationSafety, ALinkThatLeadsNowhereIsRefusedForWhatItIs)
{
    const fs::path source = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(source.empty());
    const struct {
        const char* label;
        const char* target;  // "D/" stands for the test folder
        const char* reason;
    } cases[] = {
        {"a link to a missing file", "gone.pst", R"(it is a symbolic link whose target "gone.pst" does not exist)"},
        {"a link into a missing folder", "D/nowhere/gone.pst",
         R"(it is a symbolic link whose target "D/nowhere/gone.pst" does not exist)"},
        {"a link to itself", "out.pst", R"(it is a symbolic link whose target "out.pst" cannot be reached: )"},
    };
    for (const bool server : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (server ? ", through the import server" : ""));
            const app_test::ServerRoad road(server);
            testing_support::TempDir dir;
            const std::string d = dir.path().string() + "/";
            const auto inFolder = [&d](std::string text) {
                for (std::size_t at; (at = text.find("D/")) != std::string::npos;)
                    text.replace(at, 2, d);
                return text;
            };
            const fs::path destination = dir / "out.pst";
            const fs::path target = inFolder(c.target);
            fs::create_symlink(target, destination);
            std::string output;
            EXPECT_EQ(runProgram({tarvel(), source.string(), destination.string()}, &output), 4) << output;
            EXPECT_NE(output.find("Cannot create file \"" + destination.string() + "\": " + inFolder(c.reason)),
                      std::string::npos)
                << output;
            EXPECT_EQ(output.find("meanwhile"), std::string::npos) << output;
            EXPECT_EQ(fs::read_symlink(destination), target);
            for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
                EXPECT_EQ(entry.path(), destination) << "made through the link or left behind";
        }
    }
}

// A disk that fills while the PST is written, simulated by a file size
// limit (write(2) then fails with EFBIG as it would with ENOSPC).
TEST(DestinationSafety, DiskFullEndsTheRunAndLeavesWhatWasClaimed)
{
    const fs::path source = testing_support::requireOstFile("pstextractortest@outlook.com.ost");
    const fs::path outlook = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    ASSERT_FALSE(source.empty() || outlook.empty());
    const std::string reason = std::strerror(EFBIG);
    struct Case {
        const char* label;
        bool append;
        rlim_t room;          // bytes the destination may grow to
        bool server = false;  // written by the import server (halvex), which tarvel starts
    };
    constexpr rlim_t kKiB = 1024;
    for (const Case& c : {Case{"new PST, no room for the empty store", false, 100 * kKiB},
                          Case{"new PST, full part way", false, 1024 * kKiB},
                          Case{"appended Outlook PST, full part way", true, 1024 * kKiB},
                          Case{"new PST through the import server, full part way", false, 1024 * kKiB, true},
                          Case{"appended PST through the import server, full part way", true, 1024 * kKiB, true}}) {
        SCOPED_TRACE(c.label);
        const app_test::ServerRoad road(c.server);
        testing_support::TempDir dir;
        const fs::path destination = dir / "out.pst";
        QMap<QString, int> before;
        if (c.append) {
            fs::copy_file(outlook, destination);
            before = app_test::folderItemCounts(destination);
        }
        std::string output;
        int status = 0;
        {
            testing_support::FileSizeLimit limit(c.room);
            status = runProgram({tarvel(), source.string(), destination.string()}, &output);
        }
        EXPECT_EQ(status, 4) << output;
        EXPECT_NE(output.find(reason), std::string::npos) << output;
        EXPECT_NE(output.find(destination.string()), std::string::npos) << "the user's name\n" << output;
        EXPECT_EQ(output.find(".tmp"), std::string::npos) << "not the writer's own\n" << output;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path(), destination) << "left behind";
        if (!fs::exists(destination)) {
            EXPECT_FALSE(c.append);
            continue;
        }
        EXPECT_EQ(testing_support::readerFailures(destination, !c.append), "");
        expectClaimsHeld(destination, output, before);
        const QMap<QString, int> after = app_test::folderItemCounts(destination);
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_GE(after.value(it.key()), it.value()) << it.key().toStdString();
        // The next run with room repairs what the failed one left.
        const fs::path small = testing_support::requireSharedFile("aranetic_unsent_email.pst");
        EXPECT_EQ(runProgram({tarvel(), small.string(), destination.string()}, &output), 0) << output;
        EXPECT_EQ(testing_support::readerFailures(destination), "");
    }
}

TEST(DestinationSafety, SmallerMatters)
{
    const fs::path original = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    const fs::path passworded = testing_support::requireSharedFile("javalibpst_passworded.pst");
    ASSERT_FALSE(original.empty() || passworded.empty());
    testing_support::TempDir dir;

    std::string output;
    // Appending to a password-protected PST is said.
    const fs::path locked = dir / "passworded.pst";
    fs::copy_file(passworded, locked);
    EXPECT_EQ(runProgram({tarvel(), original.string(), locked.string()}, &output), 9) << output;
    EXPECT_NE(output.find("password"), std::string::npos) << output;

    // A log name that is no regular file is refused and left alone.
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(runProgram({tarvel(), original.string(), (dir / "x.pst").string(), "log", fifo.string()}, &output), 4)
        << output;
    EXPECT_NE(output.find("not a regular file"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(dir / "x.pst"));
}

// On Linux "\" is an ordinary character of a file or folder name: a source
// whose name holds one converts into a PST of the same name, in the folder the
// destination rule gives, and nothing else appears beside it.
TEST(DestinationSafety, BackslashIsACharacterOfAName)
{
    const fs::path original = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(original.empty());
    struct Case {
        const char* runIn;  // below the case's folder
        std::vector<std::string> args;
        const char* expected;  // below the case's folder
    };
    const std::vector<Case> cases = {
        {"we\\ird", {"c\\d.ost"}, "we\\ird/c\\d.pst"},
        {"", {"we\\ird/c\\d.ost"}, "c\\d.pst"},
        {"", {"we\\ird/c\\d.ost", "out"}, "out/c\\d.pst"},
        {"we\\ird", {"c\\d.ost", "../out/"}, "out/c\\d.pst"},
        {"", {"we\\ird/c\\d.ost", "o\\ut.pst"}, "o\\ut.pst"},
        {"", {"we\\ird/"}, "c\\d.pst"},  // a folder source: into the current folder, as for any folder
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.expected);
        testing_support::TempDir dir;
        fs::create_directories(dir / "we\\ird");
        fs::create_directories(dir / "out");
        fs::copy_file(original, dir / "we\\ird" / "c\\d.ost");
        std::vector<std::string> argv{
            "/bin/sh", "-c", "cd \"$1\" && shift 2 && exec \"$@\"", "sh", (dir / c.runIn).string(), "-", tarvel()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_EQ(runProgram(argv, &output), 0) << output;
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (!entry.is_directory())
                files.push_back(fs::relative(entry.path(), dir.path()).string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected{c.expected, "we\\ird/c\\d.ost"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << output;
    }
}
