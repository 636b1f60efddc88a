// The program converts real Outlook stores from the command line and exits 0;
// every destination passes pstcheck, pffinfo and readpst.

#include "app/tests/server_road.h"
#include "app/tests/store_folders.h"
#include "platform/system/archive_files.h"
#include "testing/file_helpers.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

TEST(TarvelCommandLineData, ConvertsRealStoresIntoPstsOthersAccept)
{
    std::vector<std::filesystem::path> sources = testing_support::realOstFiles();
    const std::vector<std::filesystem::path> psts = testing_support::sharedPstFiles();
    sources.insert(sources.end(), psts.begin(), psts.end());
    ASSERT_FALSE(sources.empty());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();

    for (const std::filesystem::path& source : sources) {
        SCOPED_TRACE(source.string());
        testing_support::TempDir dir;
        const std::filesystem::path destination = dir / "out.pst";
        std::string output;
        const int status = testing_support::runProgram({tarvel, source.string(), destination.string()}, &output);
        ASSERT_EQ(status, 0) << output;
        ASSERT_TRUE(std::filesystem::exists(destination));
        // Nothing left behind in silence: a run that ends 0 holds every
        // attachment and recipient the source lists.
        const app_test::StoreTotals read = app_test::storeTotals(source);
        const app_test::StoreTotals written = app_test::storeTotals(destination);
        EXPECT_GE(written.attachments, read.attachments);
        EXPECT_GE(written.recipients, read.recipients);
        EXPECT_EQ(testing_support::runProgram(
                      {testing_support::builtProgram("pstcheck").string(), destination.string()}, &output),
                  0)
            << output;
        EXPECT_EQ(testing_support::runProgram({"pffinfo", destination.string()}, &output), 0) << output;
        testing_support::TempDir readDir;
        EXPECT_EQ(testing_support::runProgram({"readpst", "-o", readDir.path().string(), "-te", destination.string()},
                                              &output),
                  0)
            << output;
    }
}

// Without a display the program loads no widget or graphics library: they
// come with its windows module, which only a display loads; nor libarchive,
// opened only for an archive. What the dynamic linker opened is read from
// its own record of each run.
TEST(TarvelCommandLineData, WithoutADisplayNoWidgetNorArchiveLibraryIsLoaded)
{
    namespace fs = std::filesystem;
    const fs::path empty = testing_support::requireSharedFile("outlookpstrs_empty.pst");
    const std::vector<fs::path> osts = testing_support::realOstFiles();
    ASSERT_FALSE(osts.empty());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    testing_support::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{}, 1},                                                   // the usage
        {{empty.string(), (dir / "empty.pst").string()}, 0},       // an empty store converted
        {{osts.front().string(), (dir / "ost.pst").string()}, 0},  // a real OST's mails too
        {{"-about"}, 3},                                           // the about text, then no source
    };
    int run = 0;
    for (const Case& c : cases) {
        const fs::path record = dir / ("loaded-" + std::to_string(++run));
        std::vector<std::string> argv = {"env", "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + record.string(), tarvel};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(run);
        std::string output;
        EXPECT_EQ(testing_support::runProgram(argv, &output), c.status) << output;
        std::string loaded;  // one file per process, named after its id
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(record.filename().string() + "."))
                loaded += testing_support::readFileBytes(entry.path());
        ASSERT_NE(loaded.find("libQt6Core.so"), std::string::npos) << "no record of the libraries loaded";
        for (const char* library :
             {"libQt6Widgets", "libQt6Gui", "libQt6Svg", "libxcb", "tarvel_windows", "libarchive"})
            EXPECT_EQ(loaded.find(library), std::string::npos) << library << " loaded";
    }
}

// On a terminal the progress stays on one line, and every log line starts on
// a clean one: after a line break, or after the progress line was cleared.
TEST(TarvelCommandLineData, OnATerminalEachLogLineStartsOnACleanLine)
{
    const std::filesystem::path source = testing_support::requireSharedFile("pstsdk_sample1.pst");
    testing_support::TempDir dir;
    std::string output;
    const int status = testing_support::runProgramOnTerminal(
        {testing_support::builtProgram("tarvel").string(), source.string(), (dir / "out.pst").string()}, &output);
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find(" of "), std::string::npos) << "no progress shown: " << output;
    const std::string clear = "\r\033[K";
    int lines = 0;
    for (std::size_t at = output.find("tarvel: "); at != std::string::npos; at = output.find("tarvel: ", at + 1)) {
        ++lines;
        const bool afterBreak = at == 0 || output[at - 1] == '\n';
        const bool afterClear = at >= clear.size() && output.compare(at - clear.size(), clear.size(), clear) == 0;
        EXPECT_TRUE(afterBreak || afterClear)
            << "a log line continues the progress: " << output.substr(at >= 40 ? at - 40 : 0, 80);
    }
    EXPECT_GT(lines, 0) << output;
}

// A file name is bytes: one that is not UTF-8 reaches open() as it was
// given, from argv, from an option file's lines, from a folder's entries and
// from inside an archive, on the in-process road and through the import
// server alike. The file U+FFFD would have named ("out\xEF\xBF\xBD.pst", an
// Outlook PST here) is left byte for byte, and nothing of that name is made.
TEST(TarvelCommandLineData, ANameThatIsNotUTF8NamesItsOwnFile)
{
    namespace fs = std::filesystem;
    const fs::path pst = testing_support::requireSharedFile("pstsdk_sample1.pst");
    const fs::path outlook = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(pst.empty() || outlook.empty());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    const std::string replacement = "\xef\xbf\xbd";
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "D/" stands for the test folder, "PST" for the source PST
        const char* made;               // the file the run must write, in the test folder
    };
    const Case cases[] = {
        {"destination", {"PST", "D/out\xfe.pst"}, "out\xfe.pst"},
        {"source", {"D/in\xfe.pst", "D/fine.pst"}, "fine.pst"},
        {"folder source and what it finds", {"D/in\xfe", "D/outdir"}, "outdir/mail\xfe.pst"},
        {"archive source", {"D/in\xfe.zip", "D/fine.pst"}, "fine.pst"},
        {"archive entry", {"D/in.tar", "D/fine.pst"}, "fine.pst"},
        {"log", {"PST", "D/fine.pst", "log", "D/logs/run\xfe.txt", "verbosity", "detail"}, "logs/run\xfe.txt"},
        {"option file and the log it names", {"PST", "D/fine.pst", "optionfile", "D/opt\xfe.txt"}, "logs/opt\xfe.txt"},
    };
    for (const bool server : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (server ? ", through the import server" : ""));
            const app_test::ServerRoad road(server);
            // The program's own temporary files, unpacked archives among
            // them, go here and must all be gone after the run.
            testing_support::TempDir temp;
            testing_support::TempDir dir;
            const testing_support::ScopedEnv tempFolder("TMPDIR", temp.path().c_str());
            const std::string d = dir.path().string() + "/";
            // The names a lossy spelling of "out\xfe.pst" would reach: U+FFFD
            // (Qt's) and "?" (a plain UTF-8 conversion's).
            const fs::path twin = dir / ("out" + replacement + ".pst");
            const fs::path questionTwin = dir / "out?.pst";
            fs::copy_file(outlook, twin);
            fs::copy_file(outlook, questionTwin);
            const std::string before = testing_support::readFileBytes(twin);
            const QMap<QString, int> twinCounts = app_test::folderItemCounts(questionTwin);
            fs::copy_file(pst, dir / "in\xfe.pst");
            fs::create_directories(dir / "in\xfe");
            fs::create_directories(dir / "outdir");
            fs::create_directories(dir / "logs");
            fs::copy_file(pst, dir / "in\xfe" / "mail\xfe.ost");
            {
                // Made under a plain name: the zip writer is not what is tested.
                const fs::path plain = dir / "in.zip";
                sys::writeZip(QString::fromStdString(plain.string()),
                              {sys::ZipItem{QString::fromStdString(pst.string()), QStringLiteral("mail.ost")}});
                fs::rename(plain, dir / "in\xfe.zip");
                fs::copy_file(pst, dir / "mail\xfe.ost");
                ASSERT_EQ(testing_support::runProgram({"tar", "-C", d, "-cf", d + "in.tar", "mail\xfe.ost"}), 0);
                fs::remove(dir / "mail\xfe.ost");
            }
            {
                std::FILE* options = std::fopen((d + "opt\xfe.txt").c_str(), "wb");
                ASSERT_NE(options, nullptr);
                std::fputs(("log=" + d + "logs/opt\xfe.txt\nverbosity=detail\n").c_str(), options);
                std::fclose(options);
            }
            std::vector<std::string> argv{tarvel};
            for (const std::string& arg : c.args)
                argv.push_back(arg == "PST" ? pst.string() : arg.rfind("D/", 0) == 0 ? d + arg.substr(2) : arg);
            std::string output;
            EXPECT_EQ(testing_support::runProgram(argv, &output), 0) << output;
            const fs::path made = dir / c.made;
            if (!fs::is_regular_file(made)) {
                ADD_FAILURE() << "not written: " << made << "\n" << output;
                continue;
            }
            EXPECT_GT(fs::file_size(made), 0u);
            if (made.extension() == ".pst") {
                // The readers are handed a plain name.
                const fs::path check = dir / "check.pst";
                fs::copy_file(made, check);
                EXPECT_EQ(testing_support::readerFailures(check), "");
                const QMap<QString, int> counts = app_test::folderItemCounts(check);
                EXPECT_GT(std::accumulate(counts.cbegin(), counts.cend(), 0), 0) << "no item in " << made;
                fs::remove(check);
            }
            EXPECT_EQ(testing_support::readFileBytes(twin), before);
            EXPECT_TRUE(testing_support::readFileBytes(questionTwin) == before) << "written into " << questionTwin;
            EXPECT_EQ(app_test::folderItemCounts(questionTwin), twinCounts);
            for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
                if (entry.path() != twin) {
                    EXPECT_EQ(entry.path().string().find(replacement), std::string::npos) << entry.path();
                }
            }
            EXPECT_EQ(output.find(replacement), std::string::npos) << output;
            for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
                if (!entry.is_directory()) {
                    ADD_FAILURE() << "left behind: " << entry.path();
                }
            }
        }
    }
}

// Where a name that is not UTF-8 is printed, its odd bytes are shown as
// \xNN: on the console and in the log alike, never as U+FFFD or "?".
TEST(TarvelCommandLineData, ANameThatIsNotUTF8IsPrintedEscaped)
{
    namespace fs = std::filesystem;
    testing_support::TempDir dir;
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    const std::string missing = (dir / "gone\xfe.pst").string();
    std::string output;
    EXPECT_NE(testing_support::runProgram({tarvel, missing, (dir / "out.pst").string()}, &output), 0) << output;
    EXPECT_NE(output.find("gone\\xFE.pst"), std::string::npos) << output;
    EXPECT_EQ(output.find("\xef\xbf\xbd"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "out.pst"));

    const fs::path log = dir / "run.log";
    testing_support::runProgram({tarvel, missing, (dir / "out.pst").string(), "log", log.string()}, &output);
    const std::string logged = testing_support::readFileBytes(log);
    EXPECT_NE(logged.find("gone\\xFE.pst"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("\xef\xbf\xbd"), std::string::npos) << logged;
}

}  // namespace
