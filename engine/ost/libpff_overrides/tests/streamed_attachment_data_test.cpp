// An attachment above the streaming threshold is read from the store block by
// block (engine/ost/libpff_overrides/streamed_value_data.cpp) and gives the bytes libpff's own
// whole read gives: a store the project's writer makes, with one attachment
// above the threshold and one below, read back through the model in pieces
// and with seeks, and compared with the pattern written and with pffexport's
// export (libpff alone, without the engine's definitions), also for damaged
// copies; clones, whole reads and a block that fails once listed.

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_error.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/written_store.h"
#include "platform/pst/ndb/node_content.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

using pst::ndb::kMaxBlockData;
constexpr std::size_t kLargeBytes = engine::kStreamedValueThreshold + 40 * kMaxBlockData + 1234;
constexpr std::size_t kSmallBytes = 5 * kMaxBlockData + 99;
constexpr std::size_t kDamagedBlock = 60;  // of the large attachment

fs::path writeStore(const fs::path& dir)
{
    pst::messaging::MessageDraft mail = ost_test::mailDraft(u"two attachments");
    mail.attachments.push_back(ost_test::attachmentDraft(u"large.bin", testing_support::patternBytes(0, kLargeBytes)));
    mail.attachments.push_back(ost_test::attachmentDraft(u"small.bin", testing_support::patternBytes(0, kSmallBytes)));
    return ost_test::writeOneMailStore(dir / "streamed.pst", mail);
}

QByteArray asBytes(const std::vector<std::byte>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Where block `block` of the large attachment starts in the file (its data
// is permute-encoded); npos when it is not found once.
std::size_t blockOffset(const std::string& file, std::size_t block)
{
    const std::string needle = ost_test::storedBytes(testing_support::patternBytes(block * kMaxBlockData, 64));
    const std::size_t at = file.find(needle);
    return at != std::string::npos && file.find(needle, at + 1) == std::string::npos ? at : std::string::npos;
}

// The attachments as pffexport writes them, by file name.
std::map<QString, QByteArray> exported(const fs::path& file, const fs::path& dir)
{
    std::string output;
    EXPECT_EQ(testing_support::runProgram(
                  {"pffexport", "-q", "-m", "items", "-t", (dir / "items").string(), file.string()}, &output),
              0)
        << output;
    std::map<QString, QByteArray> out;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "items.export", ec))
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "Attachments") {
            const std::string data = testing_support::readFileBytes(entry.path());
            // pffexport names them <number>_<name>.
            const std::string name = entry.path().filename().string();
            out[QString::fromStdString(name.substr(name.find('_') + 1))] = QByteArray(data.data(),
                                                                                      qsizetype(data.size()));
        }
    return out;
}

// A read position inside the data, off block bounds.
qint64 middleOf(qint64 size)
{
    return size / 2 + std::min<qint64>(17, size - size / 2);
}

struct Read {
    QByteArray whole;       // read in pieces from the start
    QByteArray fromMiddle;  // after a seek into the middle, to the end
    QString error;          // the model's error, when a read failed
};

// Calls `visit` with every attachment of the file's mails, through the model.
void forEachAttachment(const fs::path& file, const std::function<void(engine::TPSTAttachItem&)>& visit)
{
    engine::TPSTFile pst(QString::fromStdString(file.string()));
    engine::TPSTRootFolder* root = pst.Root();
    ASSERT_NE(root, nullptr);
    std::vector<engine::TPSTFolder*> folders{root};
    while (!folders.empty()) {
        engine::TPSTFolder* folder = folders.back();
        folders.pop_back();
        for (int i = 0; i < folder->FolderCount(); ++i)
            folders.push_back(folder->GetFolder(i));
        for (int i = 0; i < folder->ItemCount(); ++i) {
            auto* mail = dynamic_cast<engine::TPSTMailItem*>(folder->GetItem(i));
            if (!mail)
                continue;
            engine::TAttachList& list = mail->Attaches(false);
            for (int a = 0; a < list.Count(); ++a)
                visit(*list.GetAttach(a));
            mail->Free();
        }
    }
}

// The mail's attachments read through the model, by file name.
std::map<QString, Read> readThroughModel(const fs::path& file)
{
    std::map<QString, Read> out;
    forEachAttachment(file, [&](engine::TPSTAttachItem& attach) {
        Read& read = out[attach.FileName()];
        try {
            QIODevice& content = attach.Content();
            // Pieces that do not fall on block bounds.
            for (QByteArray piece; !(piece = content.read(3 * kMaxBlockData + 5)).isEmpty();)
                read.whole += piece;
            if (read.whole.size() != content.size())
                throw engine::EPSTError(content.errorString().toStdString());
            if (!content.seek(middleOf(content.size())))
                throw engine::EPSTError(content.errorString().toStdString());
            read.fromMiddle = content.readAll();
        } catch (const engine::EPSTError& e) {
            read.error = QString::fromUtf8(e.what());
        }
    });
    return out;
}

// The attachment's data through libpff's attachment reads.
QByteArray readAttachment(libpff_item_t* attachment)
{
    QByteArray data;
    if (libpff_attachment_data_seek_offset(attachment, 0, SEEK_SET, nullptr) != 0)
        return "seek failed";
    std::vector<uint8_t> buffer(2 * kMaxBlockData + 3);
    for (ssize_t got;
         (got = libpff_attachment_data_read_buffer(attachment, buffer.data(), buffer.size(), nullptr)) != 0;) {
        if (got < 0)
            return "read failed";
        data.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
    return data;
}

}  // namespace

TEST(StreamedAttachmentData, ReadBlockByBlockAsLibpffReadsItWhole)
{
    testing_support::TempDir tmp;
    const fs::path store = writeStore(tmp.path());
    const std::size_t streamedBefore = engine::streamedValuesTotal();
    const std::size_t heldBefore = engine::streamedValuesHeld();
    const auto read = readThroughModel(store);
    // Only the large attachment took the streamed path, and nothing of it is
    // held once the file is closed.
    EXPECT_EQ(engine::streamedValuesTotal() - streamedBefore, 1u);
    EXPECT_EQ(engine::streamedValuesHeld(), heldBefore);
    const auto libpff = exported(store, tmp.path());
    for (const auto& [name, size] :
         {std::pair{QStringLiteral("large.bin"), kLargeBytes}, std::pair{QStringLiteral("small.bin"), kSmallBytes}}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(read.count(name), 1u);
        const Read& r = read.at(name);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_TRUE(r.whole == asBytes(testing_support::patternBytes(0, size)));
        EXPECT_TRUE(r.fromMiddle == r.whole.mid(middleOf(r.whole.size())));
        ASSERT_EQ(libpff.count(name), 1u);
        EXPECT_TRUE(libpff.at(name) == r.whole);
    }
}

// Damage libpff meets while it lists the blocks (it reads each one then):
// flipped bytes are delivered as libpff delivers them without the engine
// (it reports no CRC mismatch); a block that cannot be read leaves libpff's
// value empty, which the model reports as data it cannot read instead of
// giving an empty attachment. The other attachment is whole either way.
TEST(StreamedAttachmentData, DamagedBlocksGiveWhatLibpffGives)
{
    testing_support::TempDir tmp;
    const std::string original = testing_support::readFileBytes(writeStore(tmp.path()));
    const std::size_t block = blockOffset(original, kDamagedBlock);
    ASSERT_NE(block, std::string::npos) << "block " << kDamagedBlock << " of the attachment is not in the store";

    struct Case {
        const char* name;
        std::size_t at;  // bytes from the block's start
        std::size_t size;
        char with;  // 0: zeroed, else xor-ed with it
        bool lost;  // the block cannot be read
    };
    const Case cases[] = {
        {"flipped data", 1000, 24, 0x5A, false},
        {"zeroed trailer", kMaxBlockData, 16, 0, true},
        {"wrong size in trailer", kMaxBlockData, 2, 0x11, true},
        {"zeroed block", 0, kMaxBlockData + 16, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = original;
        for (std::size_t i = block + c.at; i < block + c.at + c.size; ++i)
            data[i] = c.with ? static_cast<char>(data[i] ^ c.with) : '\0';
        const fs::path copy = tmp / (std::string(c.name) + ".pst");
        testing_support::writeFileBytes(copy, data);
        const auto read = readThroughModel(copy);
        const fs::path exportDir = tmp / (std::string(c.name) + " export");
        fs::create_directories(exportDir);
        const auto libpff = exported(copy, exportDir);
        for (const QString& name : {QStringLiteral("large.bin"), QStringLiteral("small.bin")}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(read.count(name), 1u);
            ASSERT_EQ(libpff.count(name), 1u);
            const Read& r = read.at(name);
            if (c.lost && name == QStringLiteral("large.bin")) {
                EXPECT_TRUE(libpff.at(name).isEmpty()) << libpff.at(name).size() << " bytes exported";
                EXPECT_EQ(r.error.toStdString(), "its data is not in the file or cannot be read");
                continue;
            }
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_TRUE(r.whole == libpff.at(name))
                << r.whole.size() << " bytes read, libpff exported " << libpff.at(name).size();
        }
        EXPECT_TRUE(read.at(QStringLiteral("small.bin")).whole ==
                    asBytes(testing_support::patternBytes(0, kSmallBytes)));
    }
}

// A block that can no longer be read once the value is held block by block
// (the file changed under the reader) is the device's read error, which says
// how much could be read. The store is read in windows that are kept for a
// while, so a block whose window was read before the change still gives the
// bytes the file held then: what is never allowed is a damaged block's bytes
// handed out as the attachment's.
TEST(StreamedAttachmentData, BlockUnreadableAfterListingIsAReadError)
{
    testing_support::TempDir tmp;
    const fs::path store = writeStore(tmp.path());
    const std::size_t block = blockOffset(testing_support::readFileBytes(store), kDamagedBlock);
    ASSERT_NE(block, std::string::npos);
    int visited = 0;
    forEachAttachment(store, [&](engine::TPSTAttachItem& attach) {
        if (attach.FileName() != QStringLiteral("large.bin"))
            return;
        ++visited;
        ASSERT_EQ(attach.dataSize(), qint64(kLargeBytes));
        {
            // The trailer's size field (8176) no longer matches the block.
            std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(block + kMaxBlockData));
            file.write("\x01\x01", 2);
        }
        try {
            const QByteArray bytes = attach.Bytes();
            EXPECT_TRUE(bytes == asBytes(testing_support::patternBytes(0, kLargeBytes)))
                << bytes.size() << " bytes read from a damaged attachment, not those the file held";
        } catch (const engine::EPSTError& e) {
            const QString error = QString::fromUtf8(e.what());
            EXPECT_TRUE(error.contains(QStringLiteral("large.bin is damaged"))) << e.what();
            // What was read before the damaged block is said.
            EXPECT_TRUE(error.contains(QStringLiteral("of %1 bytes").arg(kLargeBytes))) << e.what();
        }
    });
    EXPECT_EQ(visited, 1);
}

// A clone of the attachment shares its blocks and outlives it; asking for all
// of the data at once (libpff_record_entry_get_data) reads it whole and gives
// the same bytes, after which the value is an ordinary one.
TEST(StreamedAttachmentData, ClonesAndWholeReads)
{
    testing_support::TempDir tmp;
    const fs::path store = writeStore(tmp.path());
    const QByteArray expected = asBytes(testing_support::patternBytes(0, kLargeBytes));
    const std::size_t heldBefore = engine::streamedValuesHeld();
    int visited = 0;
    forEachAttachment(store, [&](engine::TPSTAttachItem& attach) {
        if (attach.FileName() != QStringLiteral("large.bin"))
            return;
        ++visited;
        ASSERT_EQ(attach.dataSize(), qint64(kLargeBytes));
        EXPECT_EQ(engine::streamedValuesHeld(), heldBefore + 1);

        libpff_item_t* clone = nullptr;
        ASSERT_EQ(libpff_item_clone(&clone, attach.item(), nullptr), 1);
        EXPECT_EQ(engine::streamedValuesHeld(), heldBefore + 2);
        EXPECT_TRUE(readAttachment(clone) == expected);
        libpff_item_free(&clone, nullptr);
        EXPECT_EQ(engine::streamedValuesHeld(), heldBefore + 1);

        libpff_record_set_t* set = nullptr;
        ASSERT_EQ(libpff_item_get_record_set_by_index(attach.item(), 0, &set, nullptr), 1);
        libpff_record_entry_t* entry = nullptr;
        ASSERT_EQ(libpff_record_set_get_entry_by_type(set, mapi::PidTagAttachDataBinary.id, 0x0102, &entry, 0, nullptr),
                  1);
        size_t size = 0;
        ASSERT_EQ(libpff_record_entry_get_data_size(entry, &size, nullptr), 1);
        EXPECT_EQ(size, kLargeBytes);
        QByteArray whole(qsizetype(size), '\0');
        EXPECT_EQ(libpff_record_entry_get_data(entry, reinterpret_cast<uint8_t*>(whole.data()), size, nullptr), 1);
        EXPECT_TRUE(whole == expected);
        EXPECT_EQ(engine::streamedValuesHeld(), heldBefore);
        libpff_record_entry_free(&entry, nullptr);
        libpff_record_set_free(&set, nullptr);
        // Read from memory now, as libpff does.
        EXPECT_TRUE(readAttachment(attach.item()) == expected);
    });
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(engine::streamedValuesHeld(), heldBefore);
}
