// Recipients and attachments fed to the writer one at a time: what stays in
// memory of each while the rest are read, that a message so fed is written
// as the same message given in lists, and that a feed which throws leaves
// nothing behind.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/messaging/message_writer.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/live_heap_bytes.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace pst;
using ltp::PropertyTag;
using ltp::PropertyType;
using ltp::PropertyValue;
using messaging::AttachmentDraft;
using messaging::MessageDraft;
using messaging::RecipientDraft;

namespace {
namespace fed {

using testing_support::liveHeapBytes;

// Drafts made on demand by `make(i)` for i = 0 .. count-1; `make` may throw.
template <class Draft>
std::unique_ptr<messaging::DraftFeed<Draft>> feedOf(std::size_t count, std::function<Draft(std::size_t)> make)
{
    return std::make_unique<messaging::DraftsOf<Draft>>([count, make, i = std::size_t{0}]() mutable {
        return i == count ? std::nullopt : std::optional<Draft>(make(i++));
    });
}

std::u16string numbered(std::u16string_view prefix, std::size_t i)
{
    const std::string n = std::to_string(i);
    return std::u16string(prefix) + std::u16string(n.begin(), n.end());
}

// A recipient of every kind of cell the table takes: inline numbers, strings
// of both widths, binary, multi-valued, and properties no template column has.
RecipientDraft recipient(std::size_t i)
{
    RecipientDraft r;
    auto& p = r.properties;
    p.set(mapi::PidTagRecipientType, PropertyValue::integer32(static_cast<std::int32_t>(1 + i % 3)));
    p.set(mapi::PidTagDisplayName, PropertyValue::string(numbered(u"Recipient ", i)));
    p.set(PropertyTag{0x3002, PropertyType::String}, PropertyValue::string(u"SMTP"));
    p.set(PropertyTag{0x3003, PropertyType::String}, PropertyValue::string(numbered(u"r", i) + u"@example.com"));
    if (i % 4 == 1)
        p.set(PropertyTag{0x3A06, PropertyType::String8}, PropertyValue::string8("Given " + std::to_string(i)));
    if (i % 5 == 2)
        p.set(mapi::PidTagEntryId, PropertyValue::binary(Bytes(20 + i % 7, std::byte{0x5A})));
    if (i % 6 == 3)
        p.set(PropertyTag{0x8005, PropertyType::MultipleString},
              PropertyValue::multipleString({u"one", numbered(u"two ", i)}));
    if (i % 7 == 4)
        p.setNamed(ltp::PropertyName::named(ltp::PS_PUBLIC_STRINGS, u"x-recipient-note"),
                   PropertyValue::string(numbered(u"note ", i)));
    if (i % 11 == 5)  // an id a column has, of another type: left out of the row
        p.set(PropertyTag{mapi::PidTagDisplayName.id, PropertyType::Binary}, PropertyValue::binary(Bytes(3)));
    if (i % 13 == 6)  // a value larger than a heap item: a cell in a subnode of its own
        p.set(PropertyTag{0x8006, PropertyType::Binary}, PropertyValue::binary(Bytes(ltp::kMaxHeapItem + 10)));
    return r;
}

AttachmentDraft attachment(std::size_t i)
{
    AttachmentDraft a;
    const std::u16string name = numbered(u"part-", i) + u".txt";
    a.properties.set(mapi::PidTagAttachLongFilename, PropertyValue::string(name));
    if (i % 3 == 0) {
        a.properties.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(Bytes(16 + i % 5, std::byte{'x'})));
    } else if (i % 3 == 1) {
        a.data = messaging::DataSource::ofBytes(Bytes(i % 2 ? 40 : ndb::kMaxBlockData + 100, std::byte{'y'}));
    } else {
        a.embedded = std::make_unique<MessageDraft>(messaging_test::mail(numbered(u"inner ", i)));
        a.embedded->properties.set(mapi::PidTagCreationTime, PropertyValue::time(1));
        a.embedded->properties.set(mapi::PidTagLastModificationTime, PropertyValue::time(1));
        a.embedded->properties.set(mapi::PidTagSearchKey, PropertyValue::binary(Bytes(16, std::byte{1})));
        a.embedded->properties.set(mapi::PidTagDisplayName, PropertyValue::string(name));
    }
    if (i % 4 == 2)
        a.properties.setNamed(ltp::PropertyName::named(ltp::PS_PUBLIC_STRINGS, u"x-attachment-note"),
                              PropertyValue::string(u"note"));
    return a;
}

// A mail whose times and search key are fixed, so that two builds of it give the same bytes.
MessageDraft fixedMail()
{
    MessageDraft d = messaging_test::mail(u"fed");
    d.recipients.clear();
    d.properties.set(mapi::PidTagCreationTime, PropertyValue::time(0x01D0000000000000));
    d.properties.set(mapi::PidTagLastModificationTime, PropertyValue::time(0x01D0000000000000));
    d.properties.set(mapi::PidTagSearchKey, PropertyValue::binary(Bytes(16, std::byte{7})));
    return d;
}

// The mail with recipients and attachments [0, listed) in its lists and the rest up to `count` fed.
MessageDraft mailOf(std::size_t recipients, std::size_t attachments, std::size_t listed)
{
    MessageDraft d = fixedMail();
    for (std::size_t i = 0; i < std::min(listed, recipients); ++i)
        d.recipients.push_back(recipient(i));
    for (std::size_t i = 0; i < std::min(listed, attachments); ++i)
        d.attachments.push_back(attachment(i));
    if (recipients > listed)
        d.moreRecipients = feedOf<RecipientDraft>(recipients - listed,
                                                  [listed](std::size_t i) { return recipient(listed + i); });
    if (attachments > listed)
        d.moreAttachments = feedOf<AttachmentDraft>(attachments - listed,
                                                    [listed](std::size_t i) { return attachment(listed + i); });
    return d;
}

struct Written {
    ndb::NodeContent node;  // as read back from the file
    std::vector<std::pair<PropertyTag, PropertyValue>> properties;
};

// The message built and put as node 0x200024, read back.
Written writtenMessage(const MessageDraft& draft)
{
    ndb::MemoryFile file;
    auto tx = ndb::WriteTransaction::create(file);
    ltp::NameIdMap names;
    messaging::MessageWriter writer(*tx, names);
    messaging::BuiltMessage built = writer.build(draft);
    const ndb::NodeId nid{0x200024};
    tx->putNode(nid, ndb::NodeId{}, built.content);
    return {tx->readNode(nid), std::move(built.properties)};
}

}  // namespace fed
}  // namespace

// While the feed is read, a recipient costs about the bytes of its row, not
// a value object per cell; an attachment costs its table row and the few
// ids of its node, and its draft and data source are let go before the next.
TEST(MessageWriterFeed, WhatStaysOfEachFedElementIsAboutItsRow)
{
    using namespace fed;
    constexpr std::size_t kCount = 20000;
    constexpr std::size_t kFirst = kCount / 10;
    std::size_t rowBytes = 0;  // of the recipients from kFirst on: their cells' bytes
    std::size_t cells = 0;
    std::size_t displayBytes = 0;  // and their names in the To list
    std::size_t atFirst = 0;
    std::size_t atLast = 0;
    auto sample = [&](std::size_t i) {
        if (i == kFirst)
            atFirst = liveHeapBytes();
        if (i == kCount - 1)
            atLast = liveHeapBytes();
    };
    MessageDraft d = fixedMail();
    d.moreRecipients = feedOf<RecipientDraft>(kCount, [&](std::size_t i) {
        sample(i);
        RecipientDraft r;
        r.properties.set(mapi::PidTagRecipientType, PropertyValue::integer32(1));
        r.properties.set(mapi::PidTagDisplayName, PropertyValue::string(numbered(u"R ", i)));
        r.properties.set(PropertyTag{0x3002, PropertyType::String}, PropertyValue::string(u"SMTP"));
        r.properties.set(PropertyTag{0x3003, PropertyType::String}, PropertyValue::string(numbered(u"r", i)));
        r.properties.set(mapi::PidTagEntryId, PropertyValue::binary(Bytes(8, std::byte{1})));
        if (i >= kFirst && i < kCount - 1) {
            for (const auto& [tag, value] : r.properties.values())
                rowBytes += value.data().size();
            cells += r.properties.values().size();
            displayBytes += 2 * (std::to_string(i).size() + 4);
        }
        return r;
    });
    // In a file on disk, whose bytes do not count.
    testing_support::TempDir dir;
    auto build = [&](const MessageDraft& draft) {
        ndb::DiskFile file(dir / "fed.pst", ndb::DiskFile::Mode::Create);
        auto tx = ndb::WriteTransaction::create(file);
        ltp::NameIdMap names;
        messaging::MessageWriter(*tx, names).build(draft);
    };
    build(d);
    // The row waits with its tag and length for each cell; the To list
    // grows by the name, in a string that may have twice the room.
    const double perRecipient = double(atLast - atFirst) / double(kCount - 1 - kFirst);
    const double rowPerRecipient = double(rowBytes + 8 * cells + 2 * displayBytes) / double(kCount - 1 - kFirst);
    EXPECT_LT(perRecipient, rowPerRecipient * 1.1)
        << "a fed recipient holds " << perRecipient << " bytes while the feed is read; its row has " << rowPerRecipient;

    // Attachments: their sources live one at a time, and each costs a few
    // hundred bytes at most while the rest are read (its entry among the
    // message's subnodes, its block's in the transaction, its table row).
    struct CountedSource final : messaging::DataSource {
        explicit CountedSource(int& live) : live(live) { ++live; }
        ~CountedSource() override { --live; }
        std::optional<std::size_t> read(std::span<std::byte> buffer) override
        {
            const std::size_t n = std::min(buffer.size(), 16 - given);
            std::fill_n(buffer.begin(), n, std::byte{'z'});
            given += n;
            return n;
        }
        int& live;
        std::size_t given = 0;
    };
    int live = 0;
    int mostLive = 0;
    atFirst = atLast = 0;
    MessageDraft m = fixedMail();
    m.moreAttachments = feedOf<AttachmentDraft>(kCount, [&](std::size_t i) {
        sample(i);
        AttachmentDraft a;
        a.properties.set(mapi::PidTagAttachLongFilename, PropertyValue::string(numbered(u"p", i)));
        a.data = std::make_shared<CountedSource>(live);
        mostLive = std::max(mostLive, live);
        return a;
    });
    build(m);
    EXPECT_EQ(mostLive, 1);
    EXPECT_EQ(live, 0);
    const double perAttachment = double(atLast - atFirst) / double(kCount - 1 - kFirst);
    EXPECT_LT(perAttachment, 400.0) << "a fed attachment holds " << perAttachment << " bytes while the feed is read";
}

// Given in lists or fed, or partly each, a message is written to the same
// bytes: its node, its tables and every attachment's node.
TEST(MessageWriterFeed, FedOrListedTheMessageIsTheSame)
{
    using namespace fed;
    struct Case {
        const char* what;
        std::size_t recipients;
        std::size_t attachments;
        std::size_t listed;  // of each, in the draft's lists before the feed
    };
    const Case cases[] = {
        {"none", 0, 0, 0},
        {"recipients of every kind of cell", 40, 0, 0},
        {"attachments of every kind", 0, 12, 0},
        {"both, partly listed", 30, 9, 5},
        {"a table laid out in stages", 9000, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Written listed = writtenMessage(mailOf(c.recipients, c.attachments, SIZE_MAX));
        const Written fed = writtenMessage(mailOf(c.recipients, c.attachments, c.listed));
        EXPECT_TRUE(fed.node == listed.node) << "the node data differ";
        EXPECT_TRUE(fed.properties == listed.properties) << "the contents-table values differ";
        EXPECT_GE(listed.node.subnodes.size(), 1 + (c.attachments ? 1 + c.attachments : 0))
            << "the recipient table, the attachment table and the attachments";
    }
}

// A fed message the readers take whole, and a feed that throws: the message
// fails, the store goes on, and no block it wrote stays behind.
TEST(MessageWriterFeed, FedMessagesReadBackAndAFeedThatThrowsLeavesNothing)
{
    using namespace fed;
    testing_support::TempDir dir;
    const auto path = dir / "fed.pst";
    {
        auto store = messaging::Store::create(path, u"fed");
        const ndb::NodeId inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        store->addMessage(inbox, mailOf(5000, 30, 0));
        for (bool recipientsThrow : {true, false}) {
            MessageDraft d = mailOf(100, 100, 0);
            auto breakAt = [](std::size_t i) {
                if (i == 60)
                    throw std::runtime_error("the source broke off");
            };
            if (recipientsThrow)
                d.moreRecipients = feedOf<RecipientDraft>(100, [=](std::size_t i) {
                    breakAt(i);
                    return recipient(i);
                });
            else
                d.moreAttachments = feedOf<AttachmentDraft>(100, [=](std::size_t i) {
                    breakAt(i);
                    return attachment(i);
                });
            EXPECT_THROW(store->addMessage(inbox, d), std::runtime_error);
        }
        store->addMessage(inbox, mailOf(3, 3, 1));
        store->commit();
    }
    messaging_test::expectReadersAccept(path, dir.path());
    EXPECT_EQ(messaging_test::orphanBlocks(path), 0u);
    const auto inbox = messaging_test::exportItems(path, dir.path()) / "Top of Outlook data file" / "Inbox";
    EXPECT_TRUE(std::filesystem::exists(inbox / "Message00002"));
    EXPECT_FALSE(std::filesystem::exists(inbox / "Message00003"));
    const std::string recipients = messaging_test::readText(inbox / "Message00001" / "Recipients.txt");
    EXPECT_NE(recipients.find("r4999@example.com"), std::string::npos);
    std::size_t attachments = 0;
    for (const auto& e : std::filesystem::directory_iterator(inbox / "Message00001" / "Attachments")) {
        (void)e;
        ++attachments;
    }
    EXPECT_EQ(attachments, 30u);
}
