// A message of very many attachments: what its built node holds in memory
// when it is handed to the store, and that every attachment reads back.

#include "platform/pst/messaging/message_writer.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace pst;
using messaging_test::mail;
namespace fs = std::filesystem;

namespace {

constexpr int kAttachments = 3000;

messaging::MessageDraft mailOfManyAttachments()
{
    messaging::MessageDraft draft = mail(u"many attachments");
    for (int i = 0; i < kAttachments; ++i) {
        messaging::AttachmentDraft a;
        const std::string name = "part-" + std::to_string(i) + ".txt";
        a.properties.set(mapi::PidTagAttachLongFilename,
                         ltp::PropertyValue::string(std::u16string(name.begin(), name.end())));
        a.properties.set(mapi::PidTagAttachDataBinary, ltp::PropertyValue::binary(Bytes(16, std::byte{'x'})));
        draft.attachments.push_back(std::move(a));
    }
    return draft;
}

// Bytes of data the node and its subnodes hold in memory.
std::size_t bytesHeld(const ndb::NodeContent& content)
{
    std::size_t held = content.dataSize();
    for (const auto& [nid, sub] : content.subnodes) {
        (void)nid;
        held += bytesHeld(sub);
    }
    return held;
}

}  // namespace

// Each attachment's node goes to the file as it is made: the built message
// holds its tables' leaves, not a property context for every attachment.
TEST(MessageWriter, AttachmentsOfAMessageWaitInTheFileNotInMemory)
{
    ndb::MemoryFile file;
    auto tx = ndb::WriteTransaction::create(file);
    ltp::NameIdMap names;
    messaging::MessageWriter writer(*tx, names);
    const messaging::BuiltMessage built = writer.build(mailOfManyAttachments());
    EXPECT_LT(bytesHeld(built.content), std::size_t(kAttachments) * 64)
        << "the built message holds " << bytesHeld(built.content) << " bytes for " << kAttachments << " attachments";
    EXPECT_EQ(built.content.subnodes.size(), std::size_t(kAttachments) + 2);  // and the two tables
}

TEST(MessageWriter, EveryOneOfManyAttachmentsReadsBack)
{
    testing_support::TempDir dir;
    const auto path = dir / "many.pst";
    {
        auto store = messaging::Store::create(path, u"many");
        store->addMessage(store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note"), mailOfManyAttachments());
        store->commit();
    }
    messaging_test::expectReadersAccept(path, dir.path());
    const auto attachments = messaging_test::exportItems(path, dir.path()) / "Top of Outlook data file" / "Inbox" /
                             "Message00001" / "Attachments";
    int count = 0;
    for (const auto& entry : fs::directory_iterator(attachments)) {
        EXPECT_EQ(fs::file_size(entry.path()), 16u) << entry.path();
        ++count;
    }
    EXPECT_EQ(count, kAttachments);
}
