// pstfill's stores read back by pstcheck, libpff (pffinfo, pffexport) and
// libpst (readpst), with every message where it was put.

#include "platform/pst/ltp/property_tag.h"
#include "tools/pstfill/synthetic_mail.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using testing_support::builtProgram;
using testing_support::runProgram;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// readpst's per-folder summary: "<name>" - N items done, M items skipped.
std::map<std::string, int> readpstCounts(const std::string& output)
{
    std::map<std::string, int> counts;
    const std::regex line("\"([^\"]*)\" - ([0-9]+) items done, ([0-9]+) items skipped");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        counts[(*it)[1].str()] = std::stoi((*it)[2].str());
        EXPECT_EQ((*it)[3].str(), "0") << (*it)[0].str();
    }
    return counts;
}

std::string narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

}  // namespace

struct FillCase {
    int messages;
    int folders;
    int attachmentBytes;
};

class PstfillStore : public testing::TestWithParam<FillCase> {};

TEST_P(PstfillStore, PassesTheCheckersWithEveryMessageInItsFolder)
{
    const FillCase c = GetParam();
    TempDir dir;
    const fs::path file = dir / "fill.pst";
    std::string output;
    ASSERT_EQ(runProgram({builtProgram("pstfill").string(), file.string(), "--messages", std::to_string(c.messages),
                          "--folders", std::to_string(c.folders), "--attachment-bytes",
                          std::to_string(c.attachmentBytes), "--seed", "5"},
                         &output),
              0)
        << output;

    EXPECT_EQ(runProgram({builtProgram("pstcheck").string(), "--strict", file.string()}, &output), 0) << output;
    EXPECT_EQ(runProgram({"pffinfo", file.string()}, &output), 0) << output;
    const fs::path readpstDir = dir / "readpst";
    fs::create_directories(readpstDir);
    ASSERT_EQ(runProgram({"readpst", "-o", readpstDir.string(), "-te", file.string()}, &output), 0) << output;
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;

    // Messages go to the folders in turn.
    const std::map<std::string, int> counts = readpstCounts(output);
    for (int f = 0; f < c.folders; ++f) {
        const std::string name = "Folder " + std::to_string(f + 1);
        const int expected = c.messages / c.folders + (f < c.messages % c.folders ? 1 : 0);
        auto it = counts.find(name);
        if (expected == 0)
            continue;  // readpst leaves empty folders out of its summary
        ASSERT_NE(it, counts.end()) << name << "\n" << output;
        EXPECT_EQ(it->second, expected) << name;
    }
}

// 100,000 messages in one folder are in the benchmark (bench/pst_write_bench.cpp).
INSTANTIATE_TEST_SUITE_P(Shapes, PstfillStore,
                         testing::Values(FillCase{10, 3, 100}, FillCase{0, 2, 0}, FillCase{10000, 1, 0},
                                         FillCase{1200, 4, 20480}),
                         [](const testing::TestParamInfo<FillCase>& info) {
                             return std::to_string(info.param.messages) + "Messages" +
                                    std::to_string(info.param.folders) + "Folders" +
                                    std::to_string(info.param.attachmentBytes) + "AttachmentBytes";
                         });

TEST(Pstfill, MessagesReadBackWithTheValuesWritten)
{
    TempDir dir;
    const fs::path file = dir / "values.pst";
    std::string output;
    ASSERT_EQ(runProgram({builtProgram("pstfill").string(), file.string(), "--messages", "4", "--folders", "2",
                          "--attachment-bytes", "3000", "--seed", "9"},
                         &output),
              0)
        << output;
    ASSERT_EQ(runProgram({"pffexport", "-q", "-m", "items", "-t", (dir / "items").string(), file.string()}, &output), 0)
        << output;
    // Folder 2 holds messages 1 and 3, in that order.
    const pstfill::MailShape shape{9, 3000};
    const fs::path folder = dir / "items.export" / "Top of Outlook data file" / "Folder 2";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto mail = pstfill::syntheticMail(shape, static_cast<std::uint64_t>(2 * i + 1));
        const fs::path message = folder / ("Message0000" + std::to_string(i + 1));
        const std::string subject = narrow(mail.properties.find(pst::ltp::PidTagSubject.id)->asString());
        EXPECT_NE(readText(message / "OutlookHeaders.txt").find("Subject:\t\t\t\t" + subject + "\n"), std::string::npos)
            << readText(message / "OutlookHeaders.txt");
        const std::string recipients = readText(message / "Recipients.txt");
        for (const auto& r : mail.recipients)
            EXPECT_NE(recipients.find(narrow(r.properties.find(pst::ltp::PidTagEmailAddress.id)->asString())),
                      std::string::npos)
                << recipients;
        const std::string name = "attachment-" + std::to_string(2 * i + 1) + ".bin";
        const auto& data = mail.attachments.at(0).properties.find(pst::ltp::PidTagAttachDataBinary.id)->data();
        const std::string attachment = readText(message / "Attachments" / ("1_" + name));
        ASSERT_EQ(attachment.size(), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), attachment.begin(),
                               [](std::byte b, char ch) { return b == static_cast<std::byte>(ch); }));
    }
}

TEST(Pstfill, WrongCommandLineOrExistingOutputChangesNothing)
{
    TempDir dir;
    const fs::path existing = dir / "there.pst";
    std::ofstream(existing) << "keep";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{}, 2, "usage: pstfill OUT.pst"},
        {{(dir / "new.pst").string(), "--messages", "many"}, 2, "--messages needs a whole number"},
        {{existing.string(), "--messages", "3"}, 1, "a file exists at " + existing.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv{builtProgram("pstfill").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_EQ(runProgram(argv, &output), c.status);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(dir / "new.pst"));
    EXPECT_EQ(readText(existing), "keep");
}
