/*
 * Runs the built pstfill for a given shape and lets three independent readers open the file:
 * pstcheck, pffinfo and readpst. The counts that readpst prints for each folder are then compared
 * with the turn-taking of fillStore. The cases come from the suites that instantiate PstfillStore.
 */
#include "tools/pstfill/tests/fill_store_check.h"

#include "testing/test_data.h"

#include <filesystem>
#include <map>
#include <regex>

using testing_support::builtProgram;
using testing_support::runProgram;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// readpst's per-folder summary: "<name>" - N items done, M items skipped.
std::map<std::string, int> readpstCounts(const std::string& output)
{
    std::map<std::string, int> counts;
    // Groups 1 to 3 are the folder's name, the items done and the items skipped. Lines of another
    // form are passed over.
    const std::regex line("\"([^\"]*)\" - ([0-9]+) items done, ([0-9]+) items skipped");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        counts[(*it)[1].str()] = std::stoi((*it)[2].str());
        // A skipped item is an item readpst could not convert, so it fails the test even if the
        // counts agree.
        EXPECT_EQ((*it)[3].str(), "0") << (*it)[0].str();
    }
    return counts;
}

}  // namespace

// GoogleTest takes letters, digits and underscores here and needs distinct names. 400 messages
// with 7000 names give 400Messages2Folders0AttachmentBytes7000Names; without names the last part
// is left out.
std::string fillCaseName(const testing::TestParamInfo<FillCase>& info)
{
    return std::to_string(info.param.messages) + "Messages" + std::to_string(info.param.folders) + "Folders" +
           std::to_string(info.param.attachmentBytes) + "AttachmentBytes" +
           (info.param.namedProperties > 0 ? std::to_string(info.param.namedProperties) + "Names" : std::string());
}

TEST_P(PstfillStore, PassesTheCheckersWithEveryMessageInItsFolder)
{
    const FillCase c = GetParam();
    TempDir dir;
    const fs::path file = dir / "fill.pst";
    std::string output;
    // Fatal, since the readers have nothing to open without the file. The next two checks are not,
    // so one reader's complaint does not hide the other's.
    ASSERT_EQ(
        runProgram({builtProgram("pstfill").string(), file.string(), "--messages", std::to_string(c.messages),
                    "--folders", std::to_string(c.folders), "--attachment-bytes", std::to_string(c.attachmentBytes),
                    "--named-properties", std::to_string(c.namedProperties), "--seed", "5"},
                   &output),
        0)
        << output;

    EXPECT_EQ(runProgram({builtProgram("pstcheck").string(), "--strict", file.string()}, &output), 0) << output;
    EXPECT_EQ(runProgram({"pffinfo", file.string()}, &output), 0) << output;
    const fs::path readpstDir = dir / "readpst";
    fs::create_directories(readpstDir);
    ASSERT_EQ(runProgram({"readpst", "-o", readpstDir.string(), "-te", file.string()}, &output), 0) << output;
    // Matches both Error and error, which readpst may print although it exits with 0.
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;

    // Messages go to the folders in turn.
    const std::map<std::string, int> counts = readpstCounts(output);
    for (int f = 0; f < c.folders; ++f) {
        const std::string name = "Folder " + std::to_string(f + 1);
        // The first messages % folders folders get one more: 10 messages in 3 folders make 4, 3
        // and 3.
        const int expected = c.messages / c.folders + (f < c.messages % c.folders ? 1 : 0);
        auto it = counts.find(name);
        if (expected == 0)
            continue;  // readpst leaves empty folders out of its summary
        // Fatal, because the next line reads through the iterator.
        ASSERT_NE(it, counts.end()) << name << "\n" << output;
        EXPECT_EQ(it->second, expected) << name;
    }
}
