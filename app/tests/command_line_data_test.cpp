// The program converts real Outlook stores from the command line and exits 0;
// every destination passes pstcheck, pffinfo and readpst.

#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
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
        EXPECT_EQ(testing_support::runProgram({testing_support::builtProgram("pstcheck").string(), destination.string()},
                                              &output),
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
        EXPECT_TRUE(afterBreak || afterClear) << "a log line continues the progress: "
                                              << output.substr(at >= 40 ? at - 40 : 0, 80);
    }
    EXPECT_GT(lines, 0) << output;
}

// A name that is not UTF-8 never reaches another file: the destination
// "out\xFE.pst" is not written as "out\xEF\xBF\xBD.pst" nor appended to a
// file of that name, and a source of such a name is not taken for a missing
// one. The run ends 4 before anything is written, printing the name escaped.
TEST(TarvelCommandLineData, ANameThatIsNotUTF8IsRefusedBeforeAnythingIsWritten)
{
    namespace fs = std::filesystem;
    const fs::path pst = testing_support::requireSharedFile("pstsdk_sample1.pst");
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    testing_support::TempDir dir;
    const fs::path replaced = dir / "out\xef\xbf\xbd.pst";  // the name U+FFFD would give
    fs::copy_file(pst, replaced);
    const std::string before = testing_support::readFileBytes(replaced);
    const fs::path source = dir / "in\xfe.pst";
    fs::copy_file(pst, source);
    fs::create_directories(dir / "logs");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* printed;
    } cases[] = {
        {"destination", {pst.string(), (dir / "out\xfe.pst").string()}, "out\\xFE.pst"},
        {"source", {source.string(), (dir / "fine.pst").string()}, "in\\xFE.pst"},
        {"log", {pst.string(), (dir / "fine.pst").string(), "log", (dir / "logs/run\xfe.txt").string()},
         "run\\xFE.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{tarvel};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_EQ(testing_support::runProgram(argv, &output), 4) << output;
        EXPECT_NE(output.find(c.printed), std::string::npos) << output;
        EXPECT_NE(output.find("not UTF-8"), std::string::npos) << output;
        EXPECT_EQ(testing_support::readFileBytes(replaced), before);
        EXPECT_FALSE(fs::exists(dir / "out\xfe.pst"));
        EXPECT_FALSE(fs::exists(dir / "fine.pst"));
        EXPECT_TRUE(fs::is_empty(dir / "logs"));
    }
}

}  // namespace
