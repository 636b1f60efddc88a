// Damaged copies of the real files (cut short, bytes flipped) open to an error
// root or to a tree whose unreadable parts are skipped with an error; nothing
// crashes (the test build runs under AddressSanitizer).

#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/folder_lookup.h"
#include "engine/ost/tests/model_walk.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::vector<char> readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& file, const std::vector<char>& data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(size));
}

std::vector<fs::path> damagedInputs()
{
    std::vector<fs::path> files = testing_support::realOstFiles();
    for (const char* name : {"pst2john_2003_compressible_encryption.pst", "rubymsg_msg_in_msg.pst",
                             "pst2john_97_outlook_ansi.pst", "aranetic_multiple_to_cc.pst"}) {
        if (fs::path f = testing_support::requireSharedFile(name); !f.empty())
            files.push_back(f);
    }
    return files;
}

}  // namespace

TEST(DamagedFileData, TruncatedCopiesOpenOrFailCleanly)
{
    testing_support::TempDir tmp;
    for (const fs::path& file : damagedInputs()) {
        const std::vector<char> data = readAll(file);
        for (double fraction : {0.0005, 0.05, 0.5, 0.9, 0.999}) {
            const auto size = static_cast<std::size_t>(static_cast<double>(data.size()) * fraction);
            SCOPED_TRACE(file.filename().string() + " cut to " + std::to_string(size));
            const fs::path copy = tmp / "cut.pst";
            writeAll(copy, data, size);
            const auto result = ost_test::walkModel(copy);
            std::printf("%s cut %zu: root error %d, %d items, %d attachments, %lld errors%s%s\n",
                        file.filename().c_str(), size, int(result.errorRoot), result.items, result.attachments,
                        static_cast<long long>(result.errors.size()), result.errors.isEmpty() ? "" : ", first: ",
                        result.errors.isEmpty() ? "" : result.errors.first().toUtf8().constData());
            // Every cut copy says so: through an error root or a warning.
            ASSERT_FALSE(result.errors.isEmpty());
            EXPECT_FALSE(result.errors.first().isEmpty());
        }
    }
}

TEST(DamagedFileData, FlippedBytesNeverCrash)
{
    testing_support::TempDir tmp;
    std::mt19937 random(20240611);
    for (const fs::path& file : damagedInputs()) {
        const std::vector<char> original = readAll(file);
        for (int round = 0; round < 4; ++round) {
            std::vector<char> data = original;
            // Early rounds hit the header and the first pages, later ones anywhere.
            const std::size_t span = round < 2 ? std::min<std::size_t>(data.size(), 0x4400) : data.size();
            std::uniform_int_distribution<std::size_t> where(0, span - 1);
            for (int flips = 0; flips < 64; ++flips)
                data[where(random)] ^= static_cast<char>(1 + random() % 255);
            SCOPED_TRACE(file.filename().string() + " round " + std::to_string(round));
            const fs::path copy = tmp / "flipped.pst";
            writeAll(copy, data, data.size());
            (void)ost_test::walkModel(copy);
        }
    }
}

TEST(DamagedFileData, IntactFilesReadWithoutErrors)
{
    for (const fs::path& file : damagedInputs()) {
        SCOPED_TRACE(file.filename().string());
        const auto result = ost_test::walkModel(file);
        EXPECT_FALSE(result.errorRoot);
        EXPECT_GT(result.items, 0);
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

int readableItems(engine::TPSTFolder& folder)
{
    int readable = 0;
    for (int i = 0; i < folder.ItemCount(); ++i)
        readable += folder.GetItem(i) != nullptr;
    return readable;
}

}  // namespace

// A folder whose own properties a damaged block took is still a folder of
// the file: it keeps the name its parent's list gives it, says that it is
// damaged, and what can be read of it is there.
TEST(DamagedFileData, FolderWithUnreadablePropertiesIsKeptAndSaysSo)
{
    struct Case {
        const char* file;
        const char* folder;
        int items;  // of its items, at least these can be read
    };
    const Case cases[] = {
        {"damaged/sent_items_index_page_zeroed.pst", "Sent Items", 30},
        {"damaged/sent_items_index_bits_flipped.pst", "Sent Items", 20},
        {"damaged/contacts_folder_unreadable.pst", "Contacts", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = testing_support::requireSharedFile(c.file);
        ASSERT_FALSE(path.empty());
        engine::TPSTFile file(QString::fromStdString(path.string()));
        ASSERT_NE(file.Root(), nullptr);
        engine::TPSTFolder* folder = ost_test::subFolderNamed(*file.Root(), QString::fromUtf8(c.folder));
        ASSERT_NE(folder, nullptr) << "the folder is left out";
        EXPECT_FALSE(folder->damage().isEmpty());
        EXPECT_GE(readableItems(*folder), c.items);
    }
    // The intact file: the same folder, whole and sound.
    const fs::path intact = testing_support::requireSharedFile("enron_slinger_r.pst");
    ASSERT_FALSE(intact.empty());
    engine::TPSTFile file(QString::fromStdString(intact.string()));
    ASSERT_NE(file.Root(), nullptr);
    engine::TPSTFolder* sent = ost_test::subFolderNamed(*file.Root(), QStringLiteral("Sent Items"));
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->damage().isEmpty());
    EXPECT_TRUE(sent->messagesError().isEmpty());
    EXPECT_EQ(readableItems(*sent), 48);
}
