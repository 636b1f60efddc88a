// pstfill's stores read back by pstcheck, libpff (pffinfo, pffexport) and
// libpst (readpst), with every message where it was put.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/property_type_sizes.h"
#include "testing/test_data.h"
#include "tools/pstfill/synthetic_mail.h"
#include "tools/pstfill/tests/fill_store_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using testing_support::builtProgram;
using testing_support::runProgram;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and attachment bytes as they are. A file that cannot be opened gives
// an empty string, so the caller's comparison fails instead of this function.
std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts each unit to one byte, which is enough for the ASCII texts of the synthetic mails.
std::string narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

}  // namespace

// 10,000 messages are in pstfill_scale_test.cpp, 100,000 in one folder in the
// benchmark (bench/pst_write_bench.cpp).
INSTANTIATE_TEST_SUITE_P(Shapes, PstfillStore,
                         testing::Values(FillCase{10, 3, 100}, FillCase{0, 2, 0}, FillCase{1200, 4, 20480},
                                         FillCase{400, 2, 0, 7000}),
                         fillCaseName);

// Compares the exported files with mails made again in this process. That works because
// syntheticMail depends on the shape and the number alone; the shape below therefore has to repeat
// the seed and the attachment size given on the command line.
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
    // pffexport adds .export to the target name, hence the items.export folder below.
    ASSERT_EQ(runProgram({"pffexport", "-q", "-m", "items", "-t", (dir / "items").string(), file.string()}, &output), 0)
        << output;
    // Folder 2 holds messages 1 and 3, in that order.
    const pstfill::MailShape shape{9, 3000};
    const fs::path folder = dir / "items.export" / "Top of Outlook data file" / "Folder 2";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Message n goes to folder n % 2, counted from 0, so the second folder's i-th mail is
        // number 2i + 1: Message00001 is mail 1 and Message00002 is mail 3.
        const auto mail = pstfill::syntheticMail(shape, 2 * static_cast<std::uint64_t>(i) + 1);
        const fs::path message = folder / ("Message0000" + std::to_string(i + 1));
        const std::string subject = narrow(mail.properties.find(mapi::PidTagSubject.id)->asString());
        // The tabs before and the line end after the subject make the whole value match, not just
        // a part of it.
        EXPECT_NE(readText(message / "OutlookHeaders.txt").find("Subject:\t\t\t\t" + subject + "\n"), std::string::npos)
            << readText(message / "OutlookHeaders.txt");
        const std::string recipients = readText(message / "Recipients.txt");
        for (const auto& r : mail.recipients)
            EXPECT_NE(recipients.find(narrow(r.properties.find(mapi::PidTagEmailAddress.id)->asString())),
                      std::string::npos)
                << recipients;
        const std::string name = "attachment-" + std::to_string(2 * i + 1) + ".bin";
        const auto& data = mail.attachments.at(0).properties.find(mapi::PidTagAttachDataBinary.id)->data();
        // pffexport puts the attachment's position before its name, as in 1_attachment-3.bin.
        const std::string attachment = readText(message / "Attachments" / ("1_" + name));
        // Fatal, because std::equal below takes its length from data alone and would read past the
        // end of a shorter attachment.
        ASSERT_EQ(attachment.size(), data.size());
        // char may be signed, so it is turned into a byte before the comparison.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), attachment.begin(),
                               [](std::byte b, char ch) { return b == static_cast<std::byte>(ch); }));
    }
}

// Runs the program itself to check exit status and message together: 2 when the arguments are
// refused, 1 when the store cannot be made.
TEST(Pstfill, WrongCommandLineOrExistingOutputChangesNothing)
{
    TempDir dir;
    const fs::path existing = dir / "there.pst";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // pstfill runs.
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
    // main writes both kinds of message to standard error, so the captured output has to include
    // that stream. A refused command line also prints the usage text, which the first case looks
    // for.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv{builtProgram("pstfill").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_EQ(runProgram(argv, &output), c.status);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    // The arguments are parsed before the store is created, so a bad value leaves no file behind.
    EXPECT_FALSE(fs::exists(dir / "new.pst"));
    EXPECT_EQ(readText(existing), "keep");
}
