// Attachment data read from a source in pieces while its message is written:
// every size lands whole (heap, one block, data trees), and data that breaks
// off leaves neither the attachment nor its blocks behind.
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

using namespace pst;
using messaging::Store;
using messaging_test::exportItems;
using messaging_test::mail;
using messaging_test::readText;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = ndb::kMaxBlockData;

// The cast keeps the low eight bits, so the pattern repeats every 256 bytes: index 36 gives 255,
// index 37 gives 6. Data shifted by less than that does not match.
std::byte patternAt(std::size_t i)
{
    return static_cast<std::byte>(i * 7 + 3);
}

// The same bytes as messaging_test::mail's attachment, given in reads of at
// most `piece` bytes; after `breakAt` bytes it gives up (or throws).
class PatternSource final : public messaging::DataSource {
public:
    enum class Break { GiveUp, Throw };
    // By default the break lies at SIZE_MAX, which the position never reaches, so the source runs
    // to its end.
    PatternSource(std::size_t size, std::size_t piece, std::size_t breakAt = SIZE_MAX, Break how = Break::GiveUp)
        : m_size(size), m_piece(piece), m_breakAt(breakAt), m_how(how)
    {
    }
    // Returns how many bytes were put in the buffer: fewer than asked for is normal, 0 means the
    // data is complete, and nullopt means it broke off.
    std::optional<std::size_t> read(std::span<std::byte> buffer) override
    {
        if (m_at >= m_breakAt) {
            if (m_how == Break::Throw)
                throw std::runtime_error("the source broke off");
            return std::nullopt;
        }
        // Clipping to the break point makes the source stop at exactly that byte: with pieces of
        // 5000 and a break at 12000, a large buffer gets 5000, 5000 and 2000 bytes, and the next
        // call breaks. Neither subtraction can wrap, since the position never passes the size and
        // the test above has ruled out the break point.
        const std::size_t n = std::min({buffer.size(), m_piece, m_size - m_at, m_breakAt - m_at});
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = patternAt(m_at + i);
        m_at += n;
        return n;
    }

private:
    std::size_t m_size, m_piece, m_breakAt;
    Break m_how;
    // Kept between calls and never reset, so a source delivers its data once and each attachment
    // needs its own.
    std::size_t m_at = 0;
};

// A mail whose attachments "a.bin" have their data from the sources.
messaging::MessageDraft mailWith(const std::u16string& subject,
                                 std::vector<std::shared_ptr<messaging::DataSource>> sources)
{
    // A size of -1 asks for a mail without attachments, 0 for one with an empty attachment.
    messaging::MessageDraft d = mail(subject, sources.empty() ? -1 : 0);
    d.attachments.clear();
    for (auto& source : sources) {
        messaging::AttachmentDraft a = std::move(mail(subject, 0).attachments.front());
        // With the data property gone, the source is the only place the attachment's bytes can
        // come from.
        a.properties.remove(mapi::PidTagAttachDataBinary.id);
        a.data = std::move(source);
        d.attachments.push_back(std::move(a));
    }
    return d;
}

std::string expectedPattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(patternAt(i));
    return s;
}

}  // namespace

// The sizes sit on and just past the points where storage changes form, and the piece sizes mostly
// do not line up with blocks, so reads and blocks end at different places.
TEST(StoreStreamedAttachment, DataOfEverySizeReadsBackWholeWhateverThePieces)
{
    struct Case {
        std::size_t size;
        std::size_t piece;
    };
    // The order matters: case i is added as message i + 1, and its export is looked up by that
    // number.
    const Case cases[] = {
        {0, 100},
        {1, 1},
        {ltp::kMaxHeapItem, 1000},  // the largest that stays in the heap
        {ltp::kMaxHeapItem + 1, 1000},
        {kBlock, kBlock},
        {kBlock + 1, 333},
        {3 * kBlock, 100000},
        {(1u << 20) + 5, 4096},  // a data tree of 129 blocks
    };
    TempDir dir;
    const auto file = dir / "streamed.pst";
    {
        auto store = Store::create(file, u"streamed");
        auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        for (const Case& c : cases)
            store->addMessage(inbox, mailWith(u"size " + std::u16string(1, u'a'),
                                              {std::make_shared<PatternSource>(c.size, c.piece)}));
        store->commit();
    }
    messaging_test::expectReadersAccept(file, dir.path());
    // Blocks written while streaming must all be reachable from a node after the commit.
    EXPECT_EQ(messaging_test::orphanBlocks(file), 0u);
    const auto inbox = exportItems(file, dir.path()) / "Top of Outlook data file" / "Inbox";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char message[32];
        // The exported folders count from one with five digits, so the third case is in
        // Message00003.
        std::snprintf(message, sizeof message, "Message%05zu", i + 1);
        const std::string data = readText(inbox / message / "Attachments" / "1_a.bin");
        EXPECT_EQ(data.size(), cases[i].size) << message;
        // Compared inside EXPECT_TRUE so that a failure does not print both strings, which run to
        // a megabyte in the largest case.
        EXPECT_TRUE(data == expectedPattern(cases[i].size)) << message << ": the data differs";
    }
}

// The breaks fall both inside a block, 17 bytes past the fourth, and exactly on a block boundary.
// Each comes after whole blocks' worth of data has been delivered, so there is something to give
// back.
TEST(StoreStreamedAttachment, DataThatBreaksOffLeavesNoAttachmentAndNoBlocksBehind)
{
    TempDir dir;
    const auto file = dir / "broken.pst";
    {
        auto store = Store::create(file, u"broken");
        auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        // Given up after four blocks: the other two attachments stay.
        store->addMessage(
            inbox, mailWith(u"one of three lost", {std::make_shared<PatternSource>(20000, 5000),
                                                   std::make_shared<PatternSource>(10 * kBlock, 5000, 4 * kBlock + 17),
                                                   std::make_shared<PatternSource>(100, 100)}));
        // Its only attachment gone: a mail without attachments.
        store->addMessage(inbox,
                          mailWith(u"all lost", {std::make_shared<PatternSource>(5 * kBlock, kBlock, 2 * kBlock)}));
        // A source that throws fails the message; what it wrote is given back.
        EXPECT_THROW(store->addMessage(
                         inbox, mailWith(u"failed", {std::make_shared<PatternSource>(50000, 9000),
                                                     std::make_shared<PatternSource>(5 * kBlock, kBlock, 3 * kBlock,
                                                                                     PatternSource::Break::Throw)})),
                     std::runtime_error);
        // Shows that the store still takes messages after one has failed, within the same commit.
        store->addMessage(inbox, mailWith(u"after", {std::make_shared<PatternSource>(kBlock * 2, 777)}));
        store->commit();
    }
    messaging_test::expectReadersAccept(file, dir.path());
    // Covers all three losses at once: the dropped attachment, the mail that lost its only one,
    // and the failed message, whose first attachment had been delivered whole.
    EXPECT_EQ(messaging_test::orphanBlocks(file), 0u);
    const auto inbox = exportItems(file, dir.path()) / "Top of Outlook data file" / "Inbox";
    EXPECT_EQ(readText(inbox / "Message00001" / "Attachments" / "1_a.bin"), expectedPattern(20000));
    // The third source's data appears as the second attachment: the lost one leaves no gap in the
    // numbering.
    EXPECT_EQ(readText(inbox / "Message00001" / "Attachments" / "2_a.bin"), expectedPattern(100));
    EXPECT_FALSE(fs::exists(inbox / "Message00001" / "Attachments" / "3_a.bin"));
    EXPECT_FALSE(fs::exists(inbox / "Message00002" / "Attachments"));
    EXPECT_EQ(readText(inbox / "Message00003" / "Attachments" / "1_a.bin"), expectedPattern(kBlock * 2));
    // Four messages were tried but only three exist; "after" took number three because the failed
    // one used none.
    EXPECT_FALSE(fs::exists(inbox / "Message00004"));
}
