/*
 * Checks that adding a folder and a message to sample PST files leaves their earlier content as it
 * was. Each sample is copied, exported, appended to, checked with the readers and exported again.
 * The two exports are then compared as maps from relative path to file content.
 */
#include "platform/pst/messaging/store.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace pst;
using messaging::Store;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Every file of an export, relative, with its content.
std::map<std::string, std::string> contentsOf(const fs::path& dir)
{
    // Paths are kept relative so that exports made in different directories have equal keys.
    // Directories themselves are not recorded, only the files in them.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).string()] = messaging_test::readText(e.path());
    }
    return out;
}

}  // namespace

// Appending into Outlook's own files keeps all that was there.
TEST(StoreAppend, OutlookFilesKeepTheirContent)
{
    for (const char* name : {"outlookpstrs_empty.pst", "tika_various_body_types.pst", "aranetic_multiple_to_cc.pst",
                             "rubymsg_attach_and_inline.pst"}) {
        SCOPED_TRACE(name);
        auto source = testing_support::requireSharedFile(name);
        // An empty path means there is no sample to work on; the remaining names are still tried.
        if (source.empty())
            continue;
        TempDir dir;
        const auto copy = dir / "copy.pst";
        fs::copy_file(source, copy);
        fs::create_directories(dir / "before");
        fs::create_directories(dir / "after");
        // This export has to be taken before the store opens the copy, as it is the only record of
        // the earlier state.
        const auto before = contentsOf(messaging_test::exportItems(copy, dir / "before"));
        {
            auto store = Store::open(copy);
            auto folder = store->addFolder(store->ipmSubtree(), u"Added by Tarvel", u"IPF.Note");
            store->addMessage(folder, messaging_test::mail(u"appended", 2000));
            store->commit();
        }
        messaging_test::expectReadersAccept(copy, dir.path(), messaging_test::WrittenBy::OutlookAndThisStore);
        auto after = contentsOf(messaging_test::exportItems(copy, dir / "after"));
        std::size_t added = 0;
        for (const auto& [path, content] : after) {
            if (path.find("Added by Tarvel") != std::string::npos)
                ++added;
        }
        // Without this, an append that never reached the export would pass the comparison below.
        EXPECT_GT(added, 0u);
        for (const auto& [path, content] : before) {
            // Has to stop the test on a missing path: after[path] below would insert an empty
            // string for it.
            ASSERT_TRUE(after.count(path)) << path;
            EXPECT_EQ(after[path], content) << path;
        }
    }
}
