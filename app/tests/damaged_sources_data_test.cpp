// Damaged sources and destinations, as ../shared/testdata/damaged/README.md
// lists them: each conversion must say what it lost, end with the status
// that says so, and leave a PST every reader accepts.

#include "app/tests/store_folders.h"
#include "testing/test_data.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
// Bytes the recipes expect hold zeros: a literal of them keeps its length.
using namespace std::string_literals;
using testing_support::builtProgram;
using testing_support::runProgram;

namespace {

fs::path damagedFile(const std::string& name)
{
    return testing_support::requireSharedFile("damaged/" + name);
}

// The damage of the README's recipe: one byte of the real OST's Inbox.
fs::path inboxListDamaged(const fs::path& folder)
{
    const fs::path original = testing_support::requireOstFile("pstextractortest@outlook.com.ost");
    const fs::path copy = folder / "inbox_list_unreadable.ost";
    fs::copy_file(original, copy);
    std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(0x16D7BC);
    EXPECT_EQ(file.get(), 0xBE) << "the OST is not the one the recipe was made for";
    file.seekp(0x16D7BC);
    file.put(static_cast<char>(0x41));
    return copy;
}

// A copy of an Outlook PST without its last page, which holds nothing: all
// is read, and the run still says that the file is cut short.
fs::path cutInItsFreeTail(const fs::path& folder)
{
    const fs::path original = testing_support::requireSharedFile("aranetic_four_nesting_levels.pst");
    const fs::path copy = folder / "cut_in_free_space.pst";
    fs::copy_file(original, copy);
    fs::resize_file(copy, fs::file_size(copy) - 512);
    return copy;
}

// A copy of a real PST with bytes of one block changed, after checking that
// the original holds what the recipe was made for there.
struct BlockDamage {
    std::uintmax_t at;
    std::string expected;     // the bytes there before
    std::string replacement;  // as many bytes, written in their place
};

fs::path damagedCopy(const fs::path& folder, const fs::path& original, const char* name,
                     const std::vector<BlockDamage>& damage)
{
    const fs::path copy = folder / name;
    fs::copy_file(original, copy);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
    for (const BlockDamage& change : damage) {
        std::string before(change.expected.size(), '\0');
        file.seekg(static_cast<std::streamoff>(change.at));
        file.read(before.data(), static_cast<std::streamsize>(before.size()));
        EXPECT_EQ(before, change.expected) << "the file is not the one the recipe was made for";
        file.seekp(static_cast<std::streamoff>(change.at));
        file.write(change.replacement.data(), static_cast<std::streamsize>(change.replacement.size()));
    }
    return copy;
}

// pst2john_2003_no_encryption.pst with the properties of its Deleted Items
// (node 0x8042, block at 0x70C0 of 140 bytes) zeroed: the folder holds all
// 20 items of the store, which are still converted.
fs::path deletedItemsUnreadable(const fs::path& folder)
{
    return damagedCopy(folder, testing_support::requireSharedFile("pst2john_2003_no_encryption.pst"),
                       "deleted_items_unreadable.pst", {{0x70C0, "\x7E\x00\xEC\xBC"s, std::string(140, '\0')}});
}

struct Case {
    const char* label;
    std::function<fs::path(const fs::path& folder)> source;
    int status;
    const char* logged;         // a line of the run's output holds this
    const char* failedFolder;   // the folder an error names, and that must not be claimed converted
    int failedFolderItems = 0;  // at least this many of its items are still converted
};

fs::path damaged(const char* name, const fs::path&)
{
    return damagedFile(name);
}

// Lines of "tarvel: done: FOLDER: N items converted" ("1 item").
QStringList claimedFolders(const QString& output)
{
    QStringList folders;
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("tarvel: done: ")) &&
            (line.endsWith(QStringLiteral(" items converted")) || line.endsWith(QStringLiteral(" 1 item converted"))))
            folders << line.mid(14).section(QStringLiteral(": "), 0, -2);
    }
    return folders;
}

QByteArray bytesOf(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

int itemTotal(const QMap<QString, int>& counts)
{
    return std::accumulate(counts.begin(), counts.end(), 0);
}

// The status of a conversion and its output.
std::pair<int, std::string> convertInto(const fs::path& source, const fs::path& destination)
{
    std::string output;
    const int status = runProgram({builtProgram("tarvel").string(), source.string(), destination.string()}, &output);
    return {status, output};
}

// A run that ends 0 holds every attachment and recipient its source lists.
void expectNothingListedLost(const fs::path& source, const fs::path& destination, const std::string& output)
{
    const app_test::StoreTotals read = app_test::storeTotals(source);
    const app_test::StoreTotals written = app_test::storeTotals(destination);
    EXPECT_GE(written.attachments, read.attachments) << "attachments lost in silence\n" << output;
    EXPECT_GE(written.recipients, read.recipients) << "recipients lost in silence\n" << output;
}

// The one mail of rubymsg_attach_and_inline.pst (node 0x200024) holds two
// attachments; its attachment table (sub node 0x671) is the block at 0xC640,
// 802 bytes, its recipient table and its attachments' objects are listed in
// its sub node block at 0x6D00 (six entries, 152 bytes). The file is encoded with the
// compressible encoding: the heap's client signature 0x7C is stored as 0x1C,
// 0xAC would be 0x79.
constexpr std::uintmax_t kRubyTable = 0xC640;
constexpr std::uintmax_t kRubySubNodes = 0x6D00;
constexpr std::size_t kRubySubNodesSize = 8 + 6 * 24;

fs::path rubyTableSignatureChanged(const fs::path& folder)
{
    return damagedCopy(folder, testing_support::requireSharedFile("rubymsg_attach_and_inline.pst"),
                       "table_signature.pst", {{kRubyTable + 3, "\x1C", "\x79"}});
}

fs::path rubyTableZeroed(const fs::path& folder)
{
    return damagedCopy(folder, testing_support::requireSharedFile("rubymsg_attach_and_inline.pst"), "table_zeroed.pst",
                       {{kRubyTable, "\x41\x62\xFF\x1C", std::string(802, '\0')}});
}

fs::path rubySubNodesZeroed(const fs::path& folder)
{
    return damagedCopy(
        folder, testing_support::requireSharedFile("rubymsg_attach_and_inline.pst"), "sub_nodes_zeroed.pst",
        {{kRubyTable + 3, "\x1C", "\x79"}, {kRubySubNodes, "\x02\x00\x06\x00"s, std::string(kRubySubNodesSize, '\0')}});
}

}  // namespace

TEST(DamagedSources, EachSaysWhatItLostAndTheResultOpens)
{
    using namespace std::placeholders;
    const Case cases[] = {
        {"folder properties unreadable", std::bind(damaged, "contacts_folder_unreadable.pst", _1), 8,
         "error: Contacts: The properties of the folder cannot be read", "Contacts", 2},
        {"sub folders of the top unreadable", std::bind(damaged, "root_subfolders_unreadable.pst", _1), 10,
         "The sub folders cannot be read", ""},
        {"block-index leaf page of a folder zeroed", std::bind(damaged, "sent_items_index_page_zeroed.pst", _1), 8,
         "error: Sent Items: The properties of the folder cannot be read", "Sent Items", 30},
        {"bits flipped in a block-index page", std::bind(damaged, "sent_items_index_bits_flipped.pst", _1), 8,
         "error: Sent Items: The properties of the folder cannot be read", "Sent Items", 20},
        {"cut short, a folder's list lost", std::bind(damaged, "truncated_at_0x21348d.pst", _1), 8,
         "The file is damaged: it holds 2176141 of the 2302976 bytes its header gives", "Deleted Items"},
        {"cut short in free space", cutInItsFreeTail, 9, "The file is damaged", ""},
        {"properties of the only folder unreadable, all its items converted", deletedItemsUnreadable, 8,
         "error: Deleted Items: The properties of the folder cannot be read", "Deleted Items", 20},
        {"message list of the Inbox unreadable", inboxListDamaged, 8,
         "The messages of folder \"Inbox\" cannot be counted", "Inbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        const fs::path source = c.source(dir.path());
        ASSERT_FALSE(source.empty());
        const fs::path destination = dir / "out.pst";
        const auto [status, output] = convertInto(source, destination);
        const QString text = QString::fromStdString(output);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.logged))) << output;
        if (*c.failedFolder) {
            EXPECT_TRUE(text.contains(QStringLiteral("error: %1").arg(QString::fromUtf8(c.failedFolder)))) << output;
            EXPECT_FALSE(claimedFolders(text).contains(QString::fromUtf8(c.failedFolder))) << output;
        }
        if (text.contains(QStringLiteral("The file is damaged"))) {
            const QString named =
                QStringLiteral("warning: %1: The file is damaged").arg(QString::fromStdString(source.string()));
            EXPECT_TRUE(text.contains(named)) << "the warning names the file\n" << output;
        }
        if (c.status == 10) {
            // Nothing converted: the PST the run made would look converted.
            EXPECT_FALSE(fs::exists(destination)) << output;
            continue;
        }
        ASSERT_TRUE(fs::exists(destination)) << output;
        EXPECT_EQ(testing_support::readerFailures(destination), "");
        if (status == 0)
            expectNothingListedLost(source, destination, output);
        const QMap<QString, int> written = app_test::folderItemCounts(destination);
        for (const QString& folder : claimedFolders(text))
            EXPECT_TRUE(std::any_of(written.keyBegin(), written.keyEnd(),
                                    [&](const QString& path) { return path.endsWith(folder); }))
                << folder.toStdString() << " is claimed converted but missing";
        if (*c.failedFolder) {
            const QString failed = QString::fromUtf8(c.failedFolder);
            const auto kept = std::find_if(written.keyValueBegin(), written.keyValueEnd(),
                                           [&](const auto& folder) { return folder.first.endsWith(failed); });
            ASSERT_NE(kept, written.keyValueEnd()) << "the folder that could not be read is still created";
            EXPECT_GE(kept->second, c.failedFolderItems) << "what can be read of it is converted";
        }
    }
}

// The attached mail of rubymsg_msg_in_msg.pst (node 0x200044 below the
// mail's attachment 0x8025) holds its recipient table in the block at 0xDA40;
// its heap's client signature (0x7C, stored as 0x1C) becomes 0xAC.
fs::path rubyEmbeddedRecipientsUnreadable(const fs::path& folder)
{
    return damagedCopy(folder, testing_support::requireSharedFile("rubymsg_msg_in_msg.pst"), "embedded_recipients.pst",
                       {{0xDA40 + 3, "\x1C", "\x79"}});
}

// A mail whose attachment table cannot be read keeps its attachments: each
// is a sub node of the mail, found there, and the run warns that the table
// was lost. Where they cannot be found either, an error names the mail and
// what it lost, and the run ends 8. Its recipients, rows of their own table
// alone, are the same, or an error says they are lost. What the lists of a
// mail attached to it lost is said with the mail's warnings.
TEST(DamagedSources, ListsBehindAnUnreadableTableAreFoundOrNamedLost)
{
    using namespace std::placeholders;
    struct ListCase {
        const char* label;
        std::function<fs::path(const fs::path& folder)> source;
        const char* original;
        int status;
        const char* line;  // a line of the run's output matches this, naming the item
        bool keepsAttachments;
    };
    const ListCase cases[] = {
        {"client signature of a table's heap changed (Outlook 2003)",
         std::bind(damaged, "attachment_table_signature_changed.pst", _1), "pst2john_2003_no_encryption.pst", 9,
         R"(warning: Deleted Items: Item \d+ \(Welcome to Microsoft Outlook 2000!\): its attachment table cannot be )"
         R"(read \(.+\); the 8 attachments found without it are converted)",
         true},
        {"client signature of a table's heap changed", rubyTableSignatureChanged, "rubymsg_attach_and_inline.pst", 9,
         R"(warning: .+: Item 1 \(.*\): its attachment table cannot be read .*; the 2 attachments found without it)",
         true},
        {"table block zeroed", rubyTableZeroed, "rubymsg_attach_and_inline.pst", 9,
         R"(warning: .+: Item 1 \(.*\): its attachment table cannot be read .*; the 2 attachments found without it)",
         true},
        {"table and sub node block lost", rubySubNodesZeroed, "rubymsg_attach_and_inline.pst", 8,
         R"(error: .+: Item 1 \(.*\): its attachment table cannot be read .* its attachments are lost)", false},
        {"recipient table of an attached mail unreadable", rubyEmbeddedRecipientsUnreadable, "rubymsg_msg_in_msg.pst",
         9,
         R"(warning: .+: Item 1 \(.*\): the attached mail ".*": its recipient table cannot be read .*: its )"
         R"(recipients are lost)",
         true},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        const fs::path source = c.source(dir.path());
        const app_test::StoreTotals original = app_test::storeTotals(testing_support::requireSharedFile(c.original));
        ASSERT_GT(original.attachments, 0);
        const fs::path destination = dir / "out.pst";
        const auto [status, output] = convertInto(source, destination);
        const QString text = QString::fromStdString(output);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(c.line)))) << output;
        ASSERT_TRUE(fs::exists(destination)) << output;
        EXPECT_EQ(testing_support::readerFailures(destination), "");
        const app_test::StoreTotals written = app_test::storeTotals(destination);
        EXPECT_EQ(written.items, original.items) << output;
        if (c.keepsAttachments) {
            EXPECT_EQ(written.attachments, original.attachments) << output;
            EXPECT_EQ(written.recipients, original.recipients) << output;
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("its recipients are lost"))) << output;
        }
    }
}

// A run that converts nothing into a PST that was there before leaves it as
// it was; only a PST the run made itself is removed.
TEST(DamagedSources, NothingConvertedLeavesAnExistingPstAsItWas)
{
    const fs::path source = damagedFile("root_subfolders_unreadable.pst");
    const fs::path existing = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(source.empty() || existing.empty());
    testing_support::TempDir dir;
    const fs::path destination = dir / "existing.pst";
    fs::copy_file(existing, destination);
    fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add);
    std::string output;
    EXPECT_EQ(runProgram({builtProgram("tarvel").string(), source.string(), destination.string()}, &output), 10)
        << output;
    ASSERT_TRUE(fs::exists(destination)) << output;
    EXPECT_TRUE(bytesOf(destination) == bytesOf(existing)) << output;
}

// A PST whose maps were left invalid by a disk that filled during an
// append: the next run adds to it, rebuilds the maps, and leaves the
// header's end of file at the file's size and every free count exact.
TEST(DamagedSources, DestinationWithInvalidMapsIsRepairedExactly)
{
    const fs::path damaged = damagedFile("maps_invalid_after_disk_full.pst");
    const fs::path source = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(damaged.empty() || source.empty());
    testing_support::TempDir dir;
    const fs::path destination = dir / "appended.pst";
    fs::copy_file(damaged, destination);
    const QMap<QString, int> before = app_test::folderItemCounts(destination);
    std::string output;
    ASSERT_EQ(runProgram({builtProgram("tarvel").string(), source.string(), destination.string()}, &output), 0)
        << output;
    // Strict findings about the items Outlook 2003 wrote are no concern here;
    // every finding about the maps and the header is.
    runProgram({builtProgram("pstcheck").string(), "--strict", destination.string()}, &output);
    for (const char* field : {"ibFileEof", "cbAMapFree", "cbPMapFree", "AMap", "PMap", "FMap"})
        EXPECT_EQ(output.find(field), std::string::npos) << output;
    EXPECT_EQ(testing_support::readerFailures(destination, false), "");
    const QMap<QString, int> after = app_test::folderItemCounts(destination);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_GE(after.value(it.key()), it.value()) << it.key().toStdString();
}

// Copies of a real PST, each with one page zeroed or two bits flipped at
// random: a run that ends 0 has lost no item, and every run leaves a PST the
// readers accept, or none when nothing was converted.
TEST(DamagedSources, RandomDamageNeverEndsWellWithItemsLost)
{
    const fs::path original = testing_support::requireSharedFile("enron_slinger_r.pst");
    ASSERT_FALSE(original.empty());
    const int total = itemTotal(app_test::folderItemCounts(original));
    ASSERT_GT(total, 0);
    constexpr std::uintmax_t kPage = 512;
    constexpr std::uintmax_t kHeaderPages = 0x4400 / kPage;  // the header and the first maps
    const std::uintmax_t pages = fs::file_size(original) / kPage;
    std::mt19937 random(20261217);
    for (int round = 0; round < 6; ++round) {
        testing_support::TempDir dir;
        const fs::path source = dir / "damaged.pst";
        fs::copy_file(original, source);
        fs::permissions(source, fs::perms::owner_write, fs::perm_options::add);
        std::string damage;
        {
            std::fstream file(source, std::ios::binary | std::ios::in | std::ios::out);
            const std::uintmax_t page = kHeaderPages + random() % (pages - kHeaderPages);
            if (round % 2 == 0) {
                file.seekp(static_cast<std::streamoff>(page * kPage));
                const std::string zeros(kPage, '\0');
                file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
                damage = "page " + std::to_string(page) + " zeroed";
            } else {
                for (int flip = 0; flip < 2; ++flip) {
                    const std::uintmax_t at = page * kPage + random() % kPage;
                    file.seekg(static_cast<std::streamoff>(at));
                    const int byte = file.get();
                    file.seekp(static_cast<std::streamoff>(at));
                    file.put(static_cast<char>(byte ^ (1 << (random() % 8))));
                    damage += "bit flipped at " + std::to_string(at) + " ";
                }
            }
        }
        SCOPED_TRACE(damage);
        const fs::path destination = dir / "out.pst";
        std::string output;
        const int status = runProgram({builtProgram("tarvel").string(), source.string(), destination.string()},
                                      &output);
        EXPECT_TRUE(status == 0 || status == 8 || status == 9 || status == 10) << status << "\n" << output;
        if (!fs::exists(destination)) {
            EXPECT_EQ(status, 10) << output;
            continue;
        }
        EXPECT_EQ(testing_support::readerFailures(destination), "") << output;
        if (status == 0) {
            EXPECT_EQ(itemTotal(app_test::folderItemCounts(destination)), total) << "lost in silence\n" << output;
            expectNothingListedLost(source, destination, output);
        }
    }
}
