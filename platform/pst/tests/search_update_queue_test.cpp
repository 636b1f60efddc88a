// Appending into a store whose search domain lists a folder queues a search
// update for each message and folder added under that folder, and for no other.

#include "platform/pst/messaging/search_update_queue.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/ndb/node_database.h"
#include "platform/pst/tests/messaging_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace pst;
using messaging::Store;
using messaging_test::mail;
using testing_support::TempDir;

namespace {

// The first 12 bytes of a queue entry; the defaulted comparison lets whole queues be compared as
// vectors.
struct Sud {
    std::uint16_t flags, type;
    std::uint32_t parent, child;
    friend bool operator==(const Sud&, const Sud&) = default;
};

// Reads the queue node straight from the file, so only committed entries show. The blocks are
// joined before being cut into 20-byte entries, so an entry may straddle two blocks.
std::vector<Sud> queued(const std::filesystem::path& file)
{
    auto db = ndb::NodeDatabase::open(file);
    Bytes data;
    for (const Bytes& block : db->readNode(messaging::NID_SEARCH_MANAGEMENT_QUEUE).blocks)
        data.insert(data.end(), block.begin(), block.end());
    EXPECT_EQ(data.size() % 20, 0u);
    std::vector<Sud> out;
    // The bound keeps a trailing partial entry from being read past the end; the check above has
    // already reported it.
    for (std::size_t at = 0; at + 20 <= data.size(); at += 20) {
        out.push_back({loadU16(data.data() + at), loadU16(data.data() + at + 2), loadU32(data.data() + at + 4),
                       loadU32(data.data() + at + 8)});
        // The OR is zero only when both of the entry's last two words are zero.
        EXPECT_EQ(loadU32(data.data() + at + 12) | loadU32(data.data() + at + 16), 0u);
    }
    return out;
}

}  // namespace

TEST(SearchUpdates, QueuedOnlyUnderFoldersOfTheSearchDomain)
{
    TempDir dir;
    const auto file = dir / "domain.pst";
    ndb::NodeId watched, other;
    {
        // Each scope destroys its store or transaction before the file is opened again by the next
        // step.
        auto store = Store::create(file, u"domain");
        watched = store->addFolder(store->ipmSubtree(), u"Watched", u"IPF.Note");
        other = store->addFolder(store->ipmSubtree(), u"Other", u"IPF.Note");
        store->commit();
    }
    EXPECT_TRUE(queued(file).empty());  // a new store's domain is empty
    {
        // The domain is written beneath the store, through a bare node transaction: its content is
        // a single 32-bit id, that of "Watched". The store opened next finds it in the file.
        ndb::DiskFile disk(file, ndb::DiskFile::Mode::ReadWrite);
        auto tx = ndb::WriteTransaction::open(disk);
        ByteWriter domain;
        domain.u32(watched.value);
        tx->putNode(messaging::NID_SEARCH_DOMAIN_OBJECT, ndb::NodeId{}, ndb::NodeContent::fromStream(domain.data()));
        tx->commit();
    }
    ndb::NodeId message, folder;
    {
        auto store = Store::open(file);
        message = store->addMessage(watched, mail(u"watched"));
        store->addMessage(other, mail(u"elsewhere"));
        folder = store->addFolder(watched, u"Child", u"IPF.Note");
        store->addMessage(folder, mail(u"in the child"));  // the child is not in the domain
        store->commit();
    }
    // Entries come in the order of the calls. Of the four additions only two have "Watched" as
    // their direct parent; the message in "Child" has a parent that is not listed itself, so it
    // queues nothing.
    const std::vector<Sud> expected = {{0, 0x0001, watched.value, message.value},
                                       {0, 0x0005, watched.value, folder.value}};
    EXPECT_EQ(queued(file), expected);
    messaging_test::expectReadersAccept(file, dir.path());
}
