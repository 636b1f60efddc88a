// One store object through several commits: folders being filled keep their
// tables in memory from one commit to the next, folders left alone for a
// commit are read back from the file when touched again. Either way every
// commit must leave the counts, rows and tables right.

#include "platform/pst/messaging/store.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace pst;
using messaging::Store;
using messaging_test::exportItems;
using messaging_test::mail;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

std::size_t messagesIn(const fs::path& folder)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.path().filename().string().rfind("Message", 0) == 0;
    return n;
}

}  // namespace

TEST(StoreCommits, FoldersKeptOrReloadedBetweenCommitsStayRight)
{
    TempDir dir;
    const auto file = dir / "commits.pst";
    // Messages per folder in each commit; "C" appears under "A" in the second.
    const std::vector<std::map<std::string, int>> rounds = {
        {{"A", 3}}, {{"A", 2}, {"B", 1}, {"C", 0}}, {{"B", 2}}, {{"A", 1}, {"C", 1}}, {}, {{"B", 1}, {"C", 2}},
    };
    {
        auto store = Store::create(file, u"commits");
        std::map<std::string, ndb::NodeId> folders;
        folders["A"] = store->addFolder(store->ipmSubtree(), u"A", u"IPF.Note");
        folders["B"] = store->addFolder(store->ipmSubtree(), u"B", u"IPF.Note");
        int n = 0;
        for (const auto& round : rounds) {
            for (const auto& [name, count] : round) {
                if (!folders.count(name))
                    folders[name] = store->addFolder(folders["A"], u"C", u"IPF.Note");
                for (int i = 0; i < count; ++i)
                    store->addMessage(folders[name], mail(u"m" + std::u16string(1, u'a' + n++ % 26), i % 2 ? 10 : -1));
            }
            store->commit();
            EXPECT_EQ(store->childFolders(folders["A"]).size(), 1u * folders.count("C"));
            EXPECT_EQ(store->childFolders(store->ipmSubtree()).size(), 3u);  // A, B and Deleted Items
        }
    }
    messaging_test::expectReadersAccept(file, dir.path());
    const auto top = exportItems(file, dir.path()) / "Top of Outlook data file";
    EXPECT_EQ(messagesIn(top / "A"), 6u);
    EXPECT_EQ(messagesIn(top / "B"), 4u);
    EXPECT_EQ(messagesIn(top / "A" / "C"), 3u);
}
