#include "platform/pst/messaging/store.h"

#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/messaging/store_template.h"
#include "platform/pst/ndb/node_database.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

using namespace pst;
using messaging::Store;
using messaging_test::exportItems;
using messaging_test::mail;
using messaging_test::readText;
using testing_support::TempDir;
namespace fs = std::filesystem;

TEST(Store, FoldersAndMessagesReadBackThroughLibpff)
{
    TempDir dir;
    const auto file = dir / "mail.pst";
    {
        auto store = Store::create(file, u"mail");
        auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        auto sub = store->addFolder(inbox, u"Sub folder", u"IPF.Note");
        store->addMessage(inbox, mail(u"plain", -1, true));
        store->addMessage(inbox, mail(u"empty attachment", 0));
        store->addMessage(sub, mail(u"large attachment", 65537));
        store->commit();
    }
    messaging_test::expectReadersAccept(file, dir.path());
    const auto items = exportItems(file, dir.path());
    const auto inboxDir = items / "Top of Outlook data file" / "Inbox";
    ASSERT_TRUE(fs::is_directory(inboxDir / "Sub folder"));
    EXPECT_NE(readText(inboxDir / "Message00001" / "OutlookHeaders.txt").find("Subject:\t\t\t\tplain"),
              std::string::npos);
    EXPECT_NE(readText(inboxDir / "Message00001" / "Recipients.txt").find("bob@example.com"), std::string::npos);
    EXPECT_EQ(fs::file_size(inboxDir / "Message00002" / "Attachments" / "1_a.bin"), 0u);
    const auto large = inboxDir / "Sub folder" / "Message00001" / "Attachments" / "1_a.bin";
    ASSERT_TRUE(fs::exists(large));
    auto bytes = readText(large);
    ASSERT_EQ(bytes.size(), 65537u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[65536]), static_cast<unsigned char>(65536 * 7 + 3));
}

// A committed folder's hierarchy table that outgrows its heap: its row
// matrix moves to a subnode, whose id comes from the store.
TEST(Store, CommittedFolderTakesMoreSubfoldersThanItsHeapHolds)
{
    TempDir dir;
    const auto file = dir / "wide.pst";
    constexpr int kChildren = 120;
    {
        auto store = Store::create(file, u"wide");
        auto parent = store->addFolder(store->ipmSubtree(), u"Parent", u"IPF.Note");
        store->commit();
        for (int i = 0; i < kChildren; ++i)
            store->addFolder(parent,
                             u"Child " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                 std::u16string(static_cast<std::size_t>(i / 26 + 1), u'x'),
                             u"IPF.Note");
        store->commit();
        EXPECT_EQ(store->childFolders(parent).size(), static_cast<std::size_t>(kChildren));
    }
    messaging_test::expectReadersAccept(file, dir.path());
}

// Exchange mailboxes name tens of thousands of properties; the map of this
// store's names must still open in libpff, which reads a property context
// only while its heap fits in the eight blocks it caches.
TEST(Store, NameMapOfThousandsOfNamesOpensInLibpff)
{
    TempDir dir;
    const auto file = dir / "names.pst";
    constexpr int kMails = 9;
    constexpr int kNamesPerMail = 1000;
    const auto set = ltp::Guid::fromFields(0x7A11E500, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10});
    {
        auto store = Store::create(file, u"names");
        auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        for (int m = 0; m < kMails; ++m) {
            auto draft = mail(u"names " + std::u16string(1, static_cast<char16_t>(u'A' + m)));
            for (int k = 0; k < kNamesPerMail; ++k) {
                const auto n = static_cast<std::uint32_t>(m * kNamesPerMail + k);
                draft.properties.setNamed(n % 2 ? ltp::PropertyName::numeric(set, n)
                                                : ltp::PropertyName::named(set, u"x-name-" +
                                                                                    std::u16string(n % 40, u'n') +
                                                                                    static_cast<char16_t>(0x100 + n)),
                                          ltp::PropertyValue::integer32(static_cast<std::int32_t>(n)));
            }
            store->addMessage(inbox, draft);
        }
        store->commit();
    }
    std::string output;
    EXPECT_EQ(testing_support::runProgram({"pffinfo", file.string()}, &output), 0) << output;
    messaging_test::expectReadersAccept(file, dir.path());
    const auto inboxDir = exportItems(file, dir.path()) / "Top of Outlook data file" / "Inbox";
    EXPECT_NE(readText(inboxDir / "Message00009" / "OutlookHeaders.txt").find("Subject:\t\t\t\tnames I"),
              std::string::npos);
}

TEST(Store, ReopenedStoreFindsItsFoldersAndKeepsWhatWasThere)
{
    TempDir dir;
    const auto file = dir / "twice.pst";
    {
        auto store = Store::create(file, u"twice");
        auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        store->addMessage(inbox, mail(u"first"));
        store->commit();
    }
    {
        auto store = Store::open(file);
        auto inbox = store->findChildFolder(store->ipmSubtree(), u"INBOX");
        ASSERT_TRUE(inbox);
        EXPECT_FALSE(store->findChildFolder(store->ipmSubtree(), u"Outbox"));
        store->addMessage(*inbox, mail(u"second", 100));
        store->addFolder(*inbox, u"Later", u"IPF.Note");
        store->commit();
    }
    messaging_test::expectReadersAccept(file, dir.path());
    const auto inboxDir = exportItems(file, dir.path()) / "Top of Outlook data file" / "Inbox";
    EXPECT_TRUE(fs::exists(inboxDir / "Message00002"));
    EXPECT_TRUE(fs::is_directory(inboxDir / "Later"));
}

namespace {

// Read calls this process has made (the kernel's count): what finding a
// folder costs, without timing it.
std::uint64_t readCalls()
{
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        std::uint64_t value = 0;
        io >> value;
        if (key == "syscr:")
            return value;
    }
    return 0;
}

// Reads of the file made by looking up and adding `rounds` folders among
// `siblings` committed ones, as the converter does for each source folder:
// once in the store that wrote the siblings, once in the store reopened.
std::pair<std::uint64_t, std::uint64_t> readsAmong(const fs::path& file, int siblings, int rounds)
{
    auto name = [](const char* stem, int i) {
        const std::string text = stem + std::to_string(i);
        return std::u16string(text.begin(), text.end());
    };
    auto lookUpAndAdd = [&](Store& store, const char* stem) {
        for (int i = 0; i < rounds; ++i) {
            EXPECT_TRUE(store.findChildFolder(store.ipmSubtree(), name("SIBLING ", (i * 7) % siblings)));
            if (!store.findChildFolder(store.ipmSubtree(), name(stem, i)))
                store.addFolder(store.ipmSubtree(), name(stem, i), u"IPF.Note");
            if (i % 10 == 9)
                store.commit();
        }
        store.commit();
    };
    std::pair<std::uint64_t, std::uint64_t> reads;
    {
        auto store = Store::create(file, u"siblings");
        for (int i = 0; i < siblings; ++i)
            store->addFolder(store->ipmSubtree(), name("Sibling ", i), u"IPF.Note");
        store->commit();
        store->commit();  // the siblings leave memory: they are read back from the file
        const std::uint64_t before = readCalls();
        lookUpAndAdd(*store, "Added ");
        reads.first = readCalls() - before;
    }
    auto store = Store::open(file);
    const std::uint64_t before = readCalls();
    lookUpAndAdd(*store, "Appended ");
    reads.second = readCalls() - before;
    return reads;
}

}  // namespace

// Finding or adding a folder by name reads about as much of the file among
// 2,000 siblings as among 250, in a new store and in one added to: a run of
// many sibling folders is not quadratic.
TEST(Store, FindingAFolderByNameCostsTheSameWhateverItsSiblings)
{
    TempDir dir;
    const auto few = readsAmong(dir / "few.pst", 250, 100);
    const auto many = readsAmong(dir / "many.pst", 2000, 100);
    EXPECT_LT(many.first, 2 * few.first + 200)
        << "new store: " << few.first << " reads among 250, " << many.first << " among 2,000";
    EXPECT_LT(many.second, 2 * few.second + 200)
        << "reopened store: " << few.second << " reads among 250, " << many.second << " among 2,000";
    auto store = Store::open(dir / "many.pst");
    const auto children = store->childFolders(store->ipmSubtree());
    EXPECT_EQ(store->findChildFolder(store->ipmSubtree(), u"appended 99"), children.back());
    EXPECT_EQ(store->findChildFolder(store->ipmSubtree(), u"Added 99"), children.end()[-101]);
    EXPECT_EQ(store->findChildFolder(store->ipmSubtree(), u"sibling 1999"), children.end()[-201]);
    messaging_test::expectReadersAccept(dir / "many.pst", dir.path());
}

// The new store's own wastebasket is found by the store's entry id of it,
// also after reopening, and takes another name in its properties and in
// its parent's hierarchy row alike, as readers list it.
TEST(Store, TheWastebasketIsFoundByItsRoleAndCanBeRenamed)
{
    TempDir dir;
    const auto file = dir / "renamed.pst";
    {
        auto store = Store::create(file, u"renamed");
        ASSERT_TRUE(store->wastebasket());
        EXPECT_EQ(store->wastebasket()->value, messaging::kDeletedItems.value);
        store->renameFolder(*store->wastebasket(), u"Itens Exclu\u00eddos");
        store->addMessage(*store->wastebasket(), mail(u"deleted"));
        store->commit();
    }
    {
        auto store = Store::open(file);
        ASSERT_TRUE(store->wastebasket());
        EXPECT_EQ(store->folderName(*store->wastebasket()), u"Itens Exclu\u00eddos");
        EXPECT_EQ(store->findChildFolder(store->ipmSubtree(), u"itens exclu\u00eddos"), store->wastebasket());
        EXPECT_FALSE(store->findChildFolder(store->ipmSubtree(), u"Deleted Items"));
    }
    messaging_test::expectReadersAccept(file, dir.path());
    const auto top = exportItems(file, dir.path()) / "Top of Outlook data file";
    EXPECT_TRUE(fs::exists(top / "Itens Exclu\u00eddos" / "Message00001"));
    EXPECT_FALSE(fs::exists(top / "Deleted Items"));
}

TEST(Store, NameMapHoldsNamesOfEveryCommitAcrossReopening)
{
    // The map is written only at commits that added names, each time from
    // the streams of the write before: a commit between them that added
    // none, and a reopened store adding more, must leave every name where
    // the messages written before expect it.
    TempDir dir;
    const auto file = dir / "names-later.pst";
    const auto set = ltp::Guid::fromFields(0x7A11E501, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10});
    const std::vector<ltp::PropertyName> names = {
        ltp::PropertyName::named(set, u"first"), ltp::PropertyName::numeric(set, 0x42),
        ltp::PropertyName::named(set, u"after reopening"), ltp::PropertyName::numeric(set, 0x43)};
    auto withNames = [&](const std::u16string& subject, std::initializer_list<std::size_t> which) {
        auto draft = mail(subject);
        for (std::size_t n : which)
            draft.properties.setNamed(names[n], ltp::PropertyValue::integer32(static_cast<std::int32_t>(n)));
        return draft;
    };
    {
        auto store = Store::create(file, u"names later");
        auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        store->addMessage(inbox, withNames(u"one", {0, 1}));
        store->commit();
        auto sent = store->addFolder(store->ipmSubtree(), u"Sent", u"IPF.Note");
        store->addMessage(sent, withNames(u"two", {1}));
        store->commit();
    }
    {
        auto store = Store::open(file);
        auto inbox = store->findChildFolder(store->ipmSubtree(), u"Inbox");
        ASSERT_TRUE(inbox);
        store->addMessage(*inbox, withNames(u"three", {2, 0}));
        store->commit();
        store->addMessage(*inbox, withNames(u"four", {3, 1}));
        store->commit();
    }
    {
        auto nodes = ndb::NodeDatabase::open(file);
        const ndb::NodeContent mapNode = nodes->readNode(messaging::NID_NAME_TO_ID_MAP);
        EXPECT_TRUE(ltp::checkNameIdMap(mapNode).empty());
        const ltp::NameIdMap map{ltp::PropertyContext(mapNode)};
        ASSERT_GE(map.size(), names.size());
        const std::vector<ltp::PropertyName> last(map.names().end() - static_cast<std::ptrdiff_t>(names.size()),
                                                  map.names().end());
        EXPECT_EQ(last, names);
    }
    messaging_test::expectReadersAccept(file, dir.path());
}

TEST(Store, CreateRefusesAnExistingFile)
{
    TempDir dir;
    std::ofstream(dir / "there.pst") << "x";
    EXPECT_THROW(Store::create(dir / "there.pst", u"there"), Error);
    EXPECT_EQ(readText(dir / "there.pst"), "x");
}
