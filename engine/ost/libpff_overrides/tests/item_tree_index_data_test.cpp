// The item tree libpff builds while it opens a file is the same with the
// index as with libpff's own walk: the same nodes under the same parents in the
// same order, the same orphans; and a folder's messages found through a sub
// node index are the ones its walk finds. Real files, their damaged copies
// (missing parents, orphans, cut short, flipped bytes) and the shared PSTs.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"

#include "testing/damaged_copies.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;
using engine::ItemTreeIndexScope;

namespace {

constexpr int kMaxTreeDepth = 64;  // a damaged tree may loop; the listing stops there

struct ItemDeleter {
    void operator()(libpff_item_t* item) const { libpff_item_free(&item, nullptr); }
};
using Item = std::unique_ptr<libpff_item_t, ItemDeleter>;

std::string identifierOf(libpff_item_t* item)
{
    std::uint32_t identifier = 0;
    return libpff_item_get_identifier(item, &identifier, nullptr) == 1 ? std::to_string(identifier) : "?";
}

// The tree itself: every node with its depth, in pre-order.
void listTree(libpff_item_t* item, int depth, std::string& out)
{
    out += std::string(static_cast<std::size_t>(depth), ' ') + identifierOf(item) + '\n';
    int count = 0;
    if (depth >= kMaxTreeDepth || libpff_item_get_number_of_sub_items(item, &count, nullptr) != 1)
        return;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_item_get_sub_item(item, i, &sub, nullptr) != 1) {
            out += "unreadable sub item\n";
            continue;
        }
        listTree(Item(sub).get(), depth + 1, out);
    }
}

// The folders and messages as the model asks for them; with `indexed`, each
// folder's messages are found through a sub node index.
void listFolder(libpff_item_t* folder, int depth, bool indexed, std::size_t& answered, std::string& out)
{
    out += "folder " + identifierOf(folder) + ':';
    engine::SubNodeIndex messageIndex;
    int messages = 0;
    if (libpff_folder_get_number_of_sub_messages(folder, &messages, nullptr) == 1)
        for (int i = 0; i < messages; ++i) {
            libpff_item_t* message = nullptr;
            int found = 0;
            if (indexed) {
                const engine::SubNodeIndex::Scope scope(messageIndex);
                found = libpff_folder_get_sub_message(folder, i, &message, nullptr);
            } else {
                found = libpff_folder_get_sub_message(folder, i, &message, nullptr);
            }
            out += ' ' + (found == 1 ? identifierOf(Item(message).get()) : std::string("?"));
        }
    answered += messageIndex.answeredLookUps();
    out += '\n';
    int folders = 0;
    if (depth >= kMaxTreeDepth || libpff_folder_get_number_of_sub_folders(folder, &folders, nullptr) != 1)
        return;
    for (int i = 0; i < folders; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_folder_get_sub_folder(folder, i, &sub, nullptr) == 1)
            listFolder(Item(sub).get(), depth + 1, indexed, answered, out);
        else
            out += "unreadable folder\n";
    }
}

struct Opened {
    std::string listing;
    std::size_t recorded = 0;
    std::size_t answered = 0;
    std::size_t subNodesAnswered = 0;
};

Opened open(const fs::path& file, bool indexed)
{
    Opened opened;
    libpff_file_t* handle = nullptr;
    if (libpff_file_initialize(&handle, nullptr) != 1)
        return {"no handle"};
    int result = 0;
    {
        std::optional<ItemTreeIndexScope> index;
        if (indexed) {
            index.emplace();
            EXPECT_TRUE(index->active()) << "the index does not serve libpff " << libpff_get_version();
        }
        result = libpff_file_open(handle, file.c_str(), LIBPFF_OPEN_READ, nullptr);
        if (index) {
            opened.recorded = index->recordedInserts();
            opened.answered = index->answeredLookUps();
        }
    }
    if (result != 1) {
        opened.listing = "cannot open";
    } else {
        libpff_item_t* item = nullptr;
        if (libpff_file_get_root_item(handle, &item, nullptr) == 1)
            listTree(Item(item).get(), 0, opened.listing);
        int orphans = 0;
        if (libpff_file_get_number_of_orphan_items(handle, &orphans, nullptr) == 1)
            for (int i = 0; i < orphans; ++i) {
                item = nullptr;
                opened.listing += "orphan " +
                                  (libpff_file_get_orphan_item_by_index(handle, i, &item, nullptr) == 1
                                       ? identifierOf(Item(item).get())
                                       : std::string("?")) +
                                  '\n';
            }
        item = nullptr;
        if (libpff_file_get_root_folder(handle, &item, nullptr) == 1)
            listFolder(Item(item).get(), 0, indexed, opened.subNodesAnswered, opened.listing);
        libpff_file_close(handle, nullptr);
    }
    libpff_file_free(&handle, nullptr);
    return opened;
}

// Each file read both ways; the listings must be equal, and the index must
// have done the work on every sound file.
void expectSameTree(const fs::path& file, bool sound)
{
    SCOPED_TRACE(file.filename().string());
    const Opened walked = open(file, false);
    const Opened indexed = open(file, true);
    EXPECT_EQ(indexed.listing, walked.listing);
    if (sound) {
        EXPECT_NE(walked.listing, "cannot open");
        EXPECT_GT(indexed.recorded, 0u);
        EXPECT_GT(indexed.answered, 0u);
        // "folder <id>: <message id>..." for a folder that holds messages.
        if (walked.listing.find(": ") != std::string::npos) {
            EXPECT_GT(indexed.subNodesAnswered, 0u);
        }
    }
}

}  // namespace

TEST(ItemTreeIndexData, RealFilesReadTheSameTree)
{
    for (const fs::path& file : testing_support::realOstFiles())
        expectSameTree(file, true);
    for (const fs::path& file : testing_support::sharedPstFiles())
        expectSameTree(file, true);
}

TEST(ItemTreeIndexData, DamagedFilesReadTheSameTree)
{
    for (const fs::path& file : testing_support::damagedPstFiles())
        expectSameTree(file, false);

    // Cut short (parents missing from the index, orphans) and with bytes
    // flipped in the index pages and anywhere.
    testing_support::TempDir tmp;
    testing_support::forEachDamagedCopy(
        tmp.path(), {.cutAt = {0.05, 0.5, 0.9}, .flipRounds = 6, .nearStart = 3, .flips = 48, .seed = 20261216},
        [](const fs::path& copy) { expectSameTree(copy, false); });
    // The damaged README's recipe: the Inbox's message list unreadable.
    const fs::path ost = testing_support::requireOstFile("pstextractortest@outlook.com.ost");
    std::string data = testing_support::readFileBytes(ost);
    ASSERT_GT(data.size(), 0x16D7BCu);
    data[0x16D7BC] = 0x41;
    testing_support::writeFileBytes(tmp / "inbox-unreadable.ost", data);
    expectSameTree(tmp / "inbox-unreadable.ost", false);
}
