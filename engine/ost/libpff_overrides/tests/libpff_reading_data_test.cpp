// Every item of a file reads the same with the name-to-id index as with
// libpff's own walk of the map, and through the windowed file handle as
// through libpff's own: the same properties with the same names and values,
// over the real files, their damaged copies and the shared PSTs. The index and
// the windows do the work on every sound file; closing a file drops its index.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/libpff_overrides/windowed_file_io.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/source_properties.h"
#include "platform/rdo/source_item.h"

#include "testing/damaged_copies.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace fs = std::filesystem;
using engine::PffItemPtr;

namespace {

constexpr int kMaxDepth = 64;  // a damaged tree may loop; the listing stops there

struct FileReading {
    bool opened = false;
    QByteArray items;  // every item's properties, recipients and attachments, serialized in tree order
    int named = 0;     // named properties met
    std::size_t answered = 0;
    std::size_t indexedAfterClose = 0;
    std::size_t reads = 0;      // asked of the windowed handle
    std::size_t fileReads = 0;  // of the file, for those
};

struct Way {
    bool indexed = true;
    bool windowed = false;
};

void countNamed(const rdo::SourceProperties& properties, int& named)
{
    for (const rdo::SourceProperty& p : properties)
        if (p.name)
            ++named;
}

void readItem(libpff_item_t* item, int depth, FileReading& read)
{
    rdo::SourceItem source;
    source.properties = engine::readSourceProperties(item, 0);
    countNamed(source.properties, read.named);
    libpff_item_t* recipients = nullptr;
    if (libpff_message_get_recipients(item, &recipients, nullptr) == 1) {
        const PffItemPtr owned(recipients);
        source.recipients = engine::readSourceRecipients(owned.get());
    }
    int attachments = 0;
    if (libpff_message_get_number_of_attachments(item, &attachments, nullptr) == 1)
        for (int i = 0; i < attachments; ++i) {
            libpff_item_t* attachment = nullptr;
            rdo::SourceAttachment copy;
            if (libpff_message_get_attachment(item, i, &attachment, nullptr) == 1) {
                const PffItemPtr owned(attachment);
                copy.properties = engine::readSourceProperties(owned.get(), 0);
                countNamed(copy.properties, read.named);
            }
            source.attachments.push_back(std::move(copy));
        }
    read.items += rdo::serialize(source);
    int count = 0;
    if (depth >= kMaxDepth || libpff_item_get_number_of_sub_items(item, &count, nullptr) != 1)
        return;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_item_get_sub_item(item, i, &sub, nullptr) != 1) {
            read.items += "unreadable sub item";
            continue;
        }
        readItem(PffItemPtr(sub).get(), depth + 1, read);
    }
}

FileReading readFile(const fs::path& file, Way way)
{
    FileReading read;
    std::optional<engine::NameToIdWalkScope> walk;
    if (!way.indexed)
        walk.emplace();
    engine::WindowedFileOpen source;
    const std::size_t answeredBefore = engine::nameToIdLookUpsAnswered();
    libpff_file_t* handle = nullptr;
    if (libpff_file_initialize(&handle, nullptr) != 1)
        return read;
    const int opened = way.windowed ? source.open(handle, file.c_str(), nullptr)
                                    : libpff_file_open(handle, file.c_str(), LIBPFF_OPEN_READ, nullptr);
    if (way.windowed) {
        EXPECT_TRUE(source.windowed()) << "libbfio is not at hand";
    }
    if (opened == 1) {
        read.opened = true;
        libpff_item_t* root = nullptr;
        if (libpff_file_get_root_item(handle, &root, nullptr) == 1)
            readItem(PffItemPtr(root).get(), 0, read);
        libpff_file_close(handle, nullptr);
    }
    libpff_file_free(&handle, nullptr);
    read.answered = engine::nameToIdLookUpsAnswered() - answeredBefore;
    read.indexedAfterClose = engine::nameToIdMapsIndexed();
    read.reads = source.reads();
    read.fileReads = source.fileReads();
    return read;
}

// Each file read both ways; the reads must be equal, and the index must have
// answered on every sound file that has named properties.
void expectSameItems(const fs::path& file, bool sound)
{
    SCOPED_TRACE(file.filename().string());
    const FileReading walked = readFile(file, {false, false});
    const FileReading indexed = readFile(file, {true, false});
    EXPECT_EQ(indexed.opened, walked.opened);
    EXPECT_EQ(indexed.items, walked.items);
    EXPECT_EQ(indexed.named, walked.named);
    EXPECT_EQ(walked.answered, 0u);
    EXPECT_EQ(indexed.indexedAfterClose, 0u) << "a closed file's index is still held";
    if (sound) {
        EXPECT_TRUE(walked.opened);
        EXPECT_GT(walked.items.size(), 0);
        if (walked.named > 0) {
            EXPECT_GT(indexed.answered, 0u) << "the index does not serve libpff " << libpff_get_version();
        }
    }
}

// Each file read through libpff's own file handle and through the windowed
// one; the reads must be equal, and the windows must save reads of the file.
void expectSameThroughWindows(const fs::path& file, bool sound)
{
    SCOPED_TRACE(file.filename().string());
    const FileReading own = readFile(file, {true, false});
    const FileReading windowed = readFile(file, {true, true});
    EXPECT_EQ(windowed.opened, own.opened);
    EXPECT_EQ(windowed.items, own.items);
    if (sound) {
        EXPECT_TRUE(windowed.opened);
        EXPECT_GT(windowed.reads, 0u);
        EXPECT_LT(windowed.fileReads * 4, windowed.reads) << "the windows serve too few of the reads";
    }
}

}  // namespace

TEST(NameToIdIndexData, RealFilesReadTheSameItems)
{
    int named = 0;
    for (const fs::path& file : testing_support::realOstFiles()) {
        expectSameItems(file, true);
        named += readFile(file, {}).named;
    }
    // The real OSTs carry named properties: the index is exercised.
    EXPECT_GT(named, 0);
    for (const fs::path& file : testing_support::sharedPstFiles())
        expectSameItems(file, true);
}

TEST(NameToIdIndexData, DamagedFilesReadTheSameItems)
{
    for (const fs::path& file : testing_support::damagedPstFiles())
        expectSameItems(file, false);

    // Cut short and with bytes flipped anywhere, the name-to-id map among them.
    testing_support::TempDir tmp;
    testing_support::forEachDamagedCopy(tmp.path(),
                                        {.cutAt = {0.3, 0.8}, .flipRounds = 3, .flips = 64, .seed = 20261217},
                                        [](const fs::path& copy) { expectSameItems(copy, false); });
}

TEST(WindowedFileData, RealFilesReadTheSameItems)
{
    for (const fs::path& file : testing_support::realOstFiles())
        expectSameThroughWindows(file, true);
    for (const fs::path& file : testing_support::sharedPstFiles())
        expectSameThroughWindows(file, true);
}

TEST(WindowedFileData, DamagedFilesReadTheSameItems)
{
    for (const fs::path& file : testing_support::damagedPstFiles())
        expectSameThroughWindows(file, false);
    testing_support::TempDir tmp;
    std::mt19937 random(20261218);
    for (const fs::path& file : testing_support::realOstFiles()) {
        const std::string original = testing_support::readFileBytes(file);
        const fs::path cut = tmp / "cut.ost";
        testing_support::writeFileBytes(cut, original.substr(0, original.size() / 2 + 4321));
        expectSameThroughWindows(cut, false);
        const fs::path flipped = tmp / "flipped.ost";
        testing_support::writeFileBytes(flipped,
                                        testing_support::withBytesFlipped(original, original.size(), 64, random));
        expectSameThroughWindows(flipped, false);
    }
}
