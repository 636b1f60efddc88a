// Every Unicode string the engine reads from its bytes, and every plain-text
// body, is what libpff's own conversion gives for it, over every item,
// recipient row and attachment of the real files and the shared PSTs; and the
// bytes answer most of them, so that a fall-back on everything is seen.

#include "engine/ost/item_records.h"
#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/mail_body_reader.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/plain_unicode_value.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_type_traits.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <iostream>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr int kMaxDepth = 64;

struct Tally {
    int unicode = 0;   // Unicode string entries with a value met
    int answered = 0;  // of those, answered from the bytes
    int bodies = 0;    // messages whose plain-text body is such an entry
    int bodiesAnswered = 0;
};

// Whether the record is a Unicode string with a value: an empty one costs
// libpff nothing to read and is left to it.
bool unicodeWithValue(const ItemRecord& record)
{
    ErrorSlot error;
    size_t size = 0;
    return record.type == mapi::typeCode(mapi::PropertyType::String) &&
           libpff_record_entry_get_data_size(record.entry.get(), &size, error.out()) == 1 && size > 0;
}

// libpff's own read of the entry in UTF-16 or UTF-8: the status of the size,
// the size, the status of the read and what it wrote.
template <typename Unit>
struct LibraryRead {
    int sizeStatus = 0;
    size_t size = 0;
    int readStatus = 0;
    std::vector<Unit> text;
};

template <typename Unit>
LibraryRead<Unit> libraryRead(libpff_record_entry_t* entry,
                              int (*sizeOf)(libpff_record_entry_t*, size_t*, libpff_error_t**),
                              int (*read)(libpff_record_entry_t*, Unit*, size_t, libpff_error_t**))
{
    LibraryRead<Unit> result;
    ErrorSlot error;
    result.sizeStatus = sizeOf(entry, &result.size, error.out());
    if (result.sizeStatus == 1 && result.size > 0) {
        result.text.assign(result.size, Unit(0xAA));
        result.readStatus = read(entry, result.text.data(), result.size, error.out());
    }
    return result;
}

// The text read from the bytes, with the NUL libpff adds, is libpff's.
template <typename Unit>
void expectLibraryRead(const LibraryRead<Unit>& read, std::vector<Unit> text)
{
    text.push_back(0);
    EXPECT_EQ(read.sizeStatus, 1);
    EXPECT_EQ(read.size, text.size());
    EXPECT_EQ(read.readStatus, 1);
    EXPECT_EQ(read.text, text);
}

void checkStrings(const ItemRecords& records, Tally& tally)
{
    for (int set = 0; set < records.setCount(); ++set)
        for (const ItemRecord& record : records.set(set)) {
            const std::optional<QString> text = plainUnicodeValue(record);
            if (record.type != mapi::typeCode(mapi::PropertyType::String)) {
                EXPECT_FALSE(text) << "value type " << std::hex << record.type;
                continue;
            }
            if (!unicodeWithValue(record)) {
                EXPECT_FALSE(text);
                continue;
            }
            ++tally.unicode;
            if (!text)
                continue;
            ++tally.answered;
            SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << record.id << ": " << text->toStdString());
            expectLibraryRead(libraryRead(record.entry.get(), libpff_record_entry_get_data_as_utf16_string_size,
                                          libpff_record_entry_get_data_as_utf16_string),
                              std::vector<uint16_t>(text->utf16(), text->utf16() + text->size()));
            const QByteArray utf8 = text->toUtf8();
            expectLibraryRead(libraryRead(record.entry.get(), libpff_record_entry_get_data_as_utf8_string_size,
                                          libpff_record_entry_get_data_as_utf8_string),
                              std::vector<uint8_t>(utf8.begin(), utf8.end()));
        }
}

void checkBody(libpff_item_t* item, Tally& tally)
{
    const ItemRecords records = ItemRecords::readSet(item, 0);
    const ItemRecord* entry = records.find(0, mapi::PidTagBody.id, std::nullopt);
    if (entry && unicodeWithValue(*entry))
        ++tally.bodies;
    const std::optional<QByteArray> body = plainTextBodyFromRecords(records);
    if (!body)
        return;
    ++tally.bodiesAnswered;
    ErrorSlot error;
    size_t size = 0;
    ASSERT_EQ(libpff_message_get_plain_text_body_size(item, &size, error.out()), 1);
    ASSERT_EQ(size, std::size_t(body->size()));
    QByteArray library(qsizetype(size), '\xAA');
    EXPECT_EQ(libpff_message_get_plain_text_body(item, reinterpret_cast<uint8_t*>(library.data()), size, error.out()),
              1);
    EXPECT_EQ(library, *body);
}

void checkItem(libpff_item_t* item, int depth, Tally& tally)
{
    checkStrings(ItemRecords::read(item), tally);
    checkBody(item, tally);
    libpff_item_t* recipients = nullptr;
    if (libpff_message_get_recipients(item, &recipients, nullptr) == 1)
        checkStrings(ItemRecords::read(PffItemPtr(recipients).get()), tally);
    int attachments = 0;
    if (libpff_message_get_number_of_attachments(item, &attachments, nullptr) == 1)
        for (int i = 0; i < attachments; ++i) {
            libpff_item_t* attachment = nullptr;
            if (libpff_message_get_attachment(item, i, &attachment, nullptr) != 1)
                continue;
            const PffItemPtr owned(attachment);
            checkStrings(ItemRecords::read(owned.get()), tally);
            libpff_item_t* embedded = nullptr;
            if (depth < kMaxDepth && libpff_attachment_get_item(owned.get(), &embedded, nullptr) == 1)
                checkItem(PffItemPtr(embedded).get(), depth + 1, tally);
        }
    int count = 0;
    if (depth >= kMaxDepth || libpff_item_get_number_of_sub_items(item, &count, nullptr) != 1)
        return;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_item_get_sub_item(item, i, &sub, nullptr) == 1)
            checkItem(PffItemPtr(sub).get(), depth + 1, tally);
    }
}

Tally checkFile(const fs::path& file)
{
    SCOPED_TRACE(file.filename().string());
    Tally tally;
    libpff_file_t* handle = nullptr;
    if (libpff_file_initialize(&handle, nullptr) != 1) {
        ADD_FAILURE() << "libpff_file_initialize failed";
        return tally;
    }
    if (libpff_file_open(handle, file.c_str(), LIBPFF_OPEN_READ, nullptr) == 1) {
        libpff_item_t* root = nullptr;
        if (libpff_file_get_root_item(handle, &root, nullptr) == 1)
            checkItem(PffItemPtr(root).get(), 0, tally);
        libpff_file_close(handle, nullptr);
    } else {
        ADD_FAILURE() << "libpff cannot open it";
    }
    libpff_file_free(&handle, nullptr);
    return tally;
}

}  // namespace

TEST(PlainUnicodeValueData, BytesGiveLibpffsOwnStringsAndBodies)
{
    ASSERT_TRUE(checkedLibpffRelease()) << "libpff " << libpff_get_version() << " is not the checked release";
    std::vector<fs::path> files = testing_support::realOstFiles();
    const std::vector<fs::path> shared = testing_support::sharedPstFiles();
    files.insert(files.end(), shared.begin(), shared.end());
    ASSERT_FALSE(files.empty());
    Tally all;
    const std::size_t answeredBefore = plainUnicodeValuesAnswered();
    for (const fs::path& file : files) {
        const Tally tally = checkFile(file);
        all.unicode += tally.unicode;
        all.answered += tally.answered;
        all.bodies += tally.bodies;
        all.bodiesAnswered += tally.bodiesAnswered;
    }
    std::cout << "Unicode strings " << all.answered << " of " << all.unicode << " answered from their bytes, bodies "
              << all.bodiesAnswered << " of " << all.bodies << "\n";
    EXPECT_GE(plainUnicodeValuesAnswered() - answeredBefore, std::size_t(all.answered + all.bodiesAnswered));
    // Nearly every string a real store holds is plain; the few that are not
    // (a NUL inside, a surrogate pair, an odd size) go to libpff.
    EXPECT_GT(all.answered * 100, all.unicode * 95);
    EXPECT_GT(all.bodiesAnswered * 100, all.bodies * 90);
}
