// What a person at a terminal reads of a command-line run: an archive's
// store lands in the destination folder under the entry's name, each error
// is one line, the progress line never wraps, a summary line ends the run,
// a platform nobody sees gets text, never a window that waits, and output
// that nobody reads any more ends the printing, not the run.

#include "app/tests/server_road.h"
#include "app/tests/store_folders.h"
#include "platform/system/archive_files.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Named: the folder's test files are compiled in batches.
namespace command_line_output {

std::string tarvel()
{
    return testing_support::builtProgram("tarvel").string();
}

std::vector<std::string> linesOf(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    if (start < output.size())
        lines.push_back(output.substr(start));
    return lines;
}

// The run's closing line: items, folders left out and the PST.
struct Summary {
    int items = -1;
    int leftOut = -1;
    std::string pst;
};

Summary summaryOf(const std::string& output)
{
    static const std::regex line(R"(^tarvel: (\d+) items? converted, (\d+) folders? left out, into (.+)$)");
    Summary found;
    for (const std::string& text : linesOf(output)) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            found = Summary{std::stoi(match[1]), std::stoi(match[2]), match[3]};
    }
    return found;
}

TEST(CommandLineOutput, AnArchiveIntoAFolderGivesThePstTheEntrysName)
{
    const fs::path pst = testing_support::requireSharedFile("pstsdk_sample1.pst");
    ASSERT_FALSE(pst.empty());
    for (const char* destination : {"out/", "out"}) {
        SCOPED_TRACE(destination);
        testing_support::TempDir dir;
        fs::create_directories(dir / "out");
        sys::writeZip(QString::fromStdString((dir / "mailbox.zip").string()),
                      {sys::ZipItem{QString::fromStdString(pst.string()), QStringLiteral("mailbox.ost")}});
        std::string output;
        EXPECT_EQ(testing_support::runProgram(
                      {tarvel(), (dir / "mailbox.zip").string(), dir.path().string() + "/" + destination}, &output),
                  0)
            << output;
        const fs::path made = dir / "out" / "mailbox.pst";
        ASSERT_TRUE(fs::is_regular_file(made)) << output;
        EXPECT_EQ(testing_support::readerFailures(made), "");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1) << "only the PST";
        EXPECT_EQ(summaryOf(output).pst, made.string()) << output;
    }
}

// A tar whose links climb out of the unpack folder (a -> ".", b -> "a/..",
// each one level more) beside its store: the store converts, the run says
// in a note that the links were not unpacked, and the tars beside the
// temporary folder, which a walk through the links would have unpacked and
// removed, are left as they were.
TEST(CommandLineOutput, AnArchivesLinksAreNotUnpackedAndTheRunSaysSo)
{
    const fs::path pst = testing_support::requireSharedFile("pstsdk_sample1.pst");
    ASSERT_FALSE(pst.empty());
    testing_support::TempDir dir;
    const fs::path packed = dir / "packed";
    fs::create_directories(packed);
    fs::copy_file(pst, packed / "mailbox.ost");
    fs::create_symlink(".", packed / "a");
    fs::create_symlink("a/..", packed / "b");
    fs::create_symlink("b/..", packed / "c");
    fs::create_symlink("c/..", packed / "d");
    ASSERT_EQ(testing_support::runProgram({"tar", "-C", packed.string(), "-cf", (dir / "links.tar").string(), "a", "b",
                                           "c", "d", "mailbox.ost"}),
              0);
    fs::remove_all(packed);
    // The temporary folder two levels below the tar's: d reaches dir.
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "beside");
    fs::copy_file(dir / "links.tar", dir / "beside" / "keep.tar");
    const std::string kept = testing_support::readFileBytes(dir / "links.tar");
    std::string output;
    EXPECT_EQ(testing_support::runProgram({"env", "TMPDIR=" + (dir / "tmp").string(), tarvel(),
                                           (dir / "links.tar").string(), (dir / "out.pst").string()},
                                          &output),
              0)
        << output;
    EXPECT_NE(output.find("tarvel: note: " + (dir / "links.tar").string() +
                          ": 4 links not unpacked (a, b, c, d): an archive's links are not taken\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(testing_support::readerFailures(dir / "out.pst"), "");
    EXPECT_GT(summaryOf(output).items, 0) << output;
    EXPECT_EQ(testing_support::readFileBytes(dir / "beside" / "keep.tar"), kept);
    EXPECT_EQ(testing_support::readFileBytes(dir / "links.tar"), kept);
}

// One line per error: the log's line names the file and says what went
// wrong; the run's end does not say it again.
TEST(CommandLineOutput, EachErrorIsOneLine)
{
    const fs::path pst = testing_support::requireSharedFile("pstsdk_sample1.pst");
    ASSERT_FALSE(pst.empty());
    testing_support::TempDir dir;
    fs::copy_file(pst, dir / "mail.pst");
    testing_support::writeFileBytes(dir / "file.txt", "a file, not a folder");
    const std::string d = dir.path().string() + "/";
    const struct {
        const char* label;
        std::vector<std::string> args;
    } cases[] = {
        {"a missing source", {d + "gone.ost", d + "out.pst"}},
        {"a destination below a file", {d + "mail.pst", d + "file.txt/out.pst"}},
        {"the source as its own destination", {d + "mail.pst", d + "mail.pst"}},
        {"an unknown key", {d + "mail.pst", d + "out.pst", "-h"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> argv{tarvel()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_NE(testing_support::runProgram(argv, &output), 0) << output;
        int errors = 0;
        for (const std::string& line : linesOf(output)) {
            const bool report = line.starts_with("tarvel: ") && !line.starts_with("tarvel: done: ") &&
                                !line.starts_with("tarvel: note: ") && !line.starts_with("tarvel: warning: ") &&
                                line.find(" converted, ") == std::string::npos;
            errors += report ? 1 : 0;
        }
        EXPECT_EQ(errors, 1) << output;
    }
}

// The columns a line takes on the terminal, the wide characters of the
// stores below two.
int shownColumns(const QString& line)
{
    int columns = 0;
    for (const char32_t c : line.toUcs4())
        columns += (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFF60) ? 2 : 1;
    return columns;
}

// Cut to the terminal's width, so that each update overwrites the last
// rather than adding wrapped lines; nothing but the log lines when the
// error stream is no terminal.
TEST(CommandLineOutput, TheProgressLineFitsTheTerminal)
{
    const struct {
        const char* store;
        int columns;
        bool cut;  // a folder's path must be shortened
    } cases[] = {
        {"tghanem_user1_test_lab.pst", 32, true},  // "FolderWithMessagesWithAttachments"
        {"tghanem_user1_test_lab.pst", 80, false},
        {"hht_contacts_ja.pst", 24, true},  // wide characters
    };
    const std::string clear = "\r\033[K";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " at " + std::to_string(c.columns));
        const fs::path source = testing_support::requireSharedFile(c.store);
        ASSERT_FALSE(source.empty());
        testing_support::TempDir dir;
        std::string output;
        ASSERT_EQ(testing_support::runProgramOnTerminal({tarvel(), source.string(), (dir / "out.pst").string()},
                                                        &output, c.columns),
                  0)
            << output;
        int progress = 0;
        bool cut = false;
        for (std::size_t at = output.find(clear); at != std::string::npos; at = output.find(clear, at + 1)) {
            const std::size_t from = at + clear.size();
            const std::size_t end = output.find_first_of("\r\n", from);
            // A log line (the terminal ends it with "\r\n"), which may wrap.
            if (end != std::string::npos && (output[end] == '\n' || output.compare(end, 2, "\r\n") == 0))
                continue;
            const QString line = QString::fromStdString(output.substr(from, end - from));
            if (line.isEmpty())
                continue;
            ++progress;
            cut = cut || line.contains(QStringLiteral("…"));
            EXPECT_LT(shownColumns(line), c.columns) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral(" of "))) << line.toStdString();
        }
        EXPECT_GT(progress, 0) << output;
        EXPECT_EQ(cut, c.cut) << output;
    }
    const fs::path source = testing_support::requireSharedFile("tghanem_user1_test_lab.pst");
    testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(testing_support::runProgram({tarvel(), source.string(), (dir / "out.pst").string()}, &output), 0)
        << output;
    EXPECT_EQ(output.find_first_of("\r\033"), std::string::npos) << output;
    for (const std::string& line : linesOf(output))
        EXPECT_TRUE(line.starts_with("tarvel: ")) << line;
}

// The last line says what the run did: the items converted (one: "1 item"),
// the folders left out (those named in the notes above it) and the PST's
// full name.
TEST(CommandLineOutput, TheRunEndsWithASummaryLine)
{
    const struct {
        const char* store;
        const char* singular;  // a word the line must hold
    } cases[] = {
        {"pstsdk_sample1.pst", "1 item converted, "},
        {"aranetic_unsent_email.pst", " items converted, "},
        {"pstextractortest@outlook.com.ost", " items converted, "},  // left-out folders with sub-folders
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        const fs::path source = std::string(c.store).ends_with(".ost") ? testing_support::requireOstFile(c.store)
                                                                       : testing_support::requireSharedFile(c.store);
        ASSERT_FALSE(source.empty());
        testing_support::TempDir dir;
        std::string output;
        ASSERT_EQ(testing_support::runProgram({tarvel(), source.string(), (dir / "out.pst").string()}, &output), 0)
            << output;
        const std::vector<std::string> lines = linesOf(output);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.singular), std::string::npos) << output;
        const Summary summary = summaryOf(lines.back());
        int items = 0;
        for (const int count : app_test::folderItemCounts(dir / "out.pst"))
            items += count;
        EXPECT_EQ(summary.items, items) << output;
        // Each note names a folder left out, and the folders below it with
        // it ("with its sub-folder (...)", "with its 2 sub-folders (...)").
        static const std::regex below(R"(, with its (?:(\d+) sub-folders|sub-folder) \()");
        int leftOut = 0;
        for (const std::string& line : lines) {
            if (!line.starts_with("tarvel: note: ") || line.find(" not converted") == std::string::npos)
                continue;
            std::smatch match;
            leftOut += 1 + (!std::regex_search(line, match, below) ? 0 : match[1].matched ? std::stoi(match[1]) : 1);
        }
        EXPECT_EQ(summary.leftOut, leftOut) << output;
        EXPECT_EQ(summary.pst, (dir / "out.pst").string()) << output;
    }
}

// As on a build machine: a Qt platform named, no display. What would be a
// message box or the key help window is text on the error stream, and the
// run ends.
TEST(CommandLineOutput, OnAPlatformNobodySeesTheRunReportsAsText)
{
    testing_support::TempDir dir;
    const std::string d = dir.path().string() + "/";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* text;
    } cases[] = {
        {{d + "gone.ost", d + "out.pst"}, 4, "gone.ost"},
        {{d + "gone.ost", d + "out.pst", "-h"}, 4, "Unknown param h"},
        {{"-about"}, 3, "No source or destination"},
    };
    for (const char* platform : {"offscreen", "minimal"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(platform) + " " + c.args.front());
            std::vector<std::string> argv{"timeout", "60", "env", std::string("QT_QPA_PLATFORM=") + platform, tarvel()};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            std::string output;
            EXPECT_EQ(testing_support::runProgram(argv, &output), c.status) << output;
            EXPECT_NE(output.find(c.text), std::string::npos) << output;
        }
    }
}

// The log's lines without their time, which differs from run to run.
std::vector<std::string> loggedLines(const fs::path& log)
{
    static const std::regex time(R"(^([^\t]*)\t[^\t]*\t)");
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(testing_support::readFileBytes(log)))
        lines.push_back(std::regex_replace(line, time, "$1\t"));
    return lines;
}

// `tarvel a.ost b.pst 2>&1 | head -1` once head has ended: every write of
// the run's output fails, and the run still converts every item, into a PST
// the readers accept, ends with the status it would have ended with, and
// logs into its log what it would have logged.
TEST(CommandLineOutput, OutputNobodyReadsEndsThePrintingNotTheRun)
{
    const struct {
        const char* store;
        bool ost;
        int status;  // with a reader
    } stores[] = {
        {"pstextractortest@outlook.com.ost", true, 0},                 // notes first, then the folders done
        {"damaged/attachment_table_signature_changed.pst", false, 9},  // warnings logged
    };
    for (const bool server : {false, true}) {
        for (const auto& s : stores) {
            SCOPED_TRACE(std::string(s.store) + (server ? ", through the import server" : ""));
            const fs::path source = s.ost ? testing_support::requireOstFile(s.store)
                                          : testing_support::requireSharedFile(s.store);
            ASSERT_FALSE(source.empty());
            const app_test::ServerRoad road(server);
            testing_support::TempDir dir;
            const fs::path pst = dir / "out.pst";
            const fs::path log = dir / "run.log";
            const std::vector<std::string> argv{tarvel(),     source.string(), pst.string(), "log",
                                                log.string(), "verbosity",     "detail"};
            std::string output;
            ASSERT_EQ(testing_support::runProgram(argv, &output), s.status) << output;
            const QMap<QString, int> items = app_test::folderItemCounts(pst);
            int total = 0;
            for (const int count : items)
                total += count;
            ASSERT_GT(total, 0) << output;
            const std::vector<std::string> logged = loggedLines(log);
            fs::remove(pst);
            fs::remove(log);

            EXPECT_EQ(testing_support::runProgramWithoutReader(argv), s.status);
            ASSERT_TRUE(fs::is_regular_file(pst));
            EXPECT_EQ(app_test::folderItemCounts(pst), items);
            EXPECT_EQ(testing_support::readerFailures(pst), "");
            EXPECT_EQ(loggedLines(log), logged);
        }
    }
}

}  // namespace command_line_output
