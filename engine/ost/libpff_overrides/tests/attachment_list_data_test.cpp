// A mail's attachment list as the model reads it: each attachment a step
// from the one before (engine/ost/libpff_overrides/attachment_cursor.cpp),
// and, where the attachment table cannot be read, the list found among the
// mail's sub nodes (message_sub_nodes.cpp) from sub node trees damaged on
// purpose. The stores are ones the project's writer makes.

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/libpff_overrides/message_sub_nodes.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/tests/written_store.h"
#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/write_transaction.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string fileName(int i)
{
    return u"file " + QString::number(i).toStdU16String() + u".txt";
}

pst::messaging::MessageDraft mailOf(int attachments)
{
    pst::messaging::MessageDraft mail = ost_test::mailDraft(u"many attachments");
    for (int i = 0; i < attachments; ++i)
        mail.attachments.push_back(ost_test::attachmentDraft(fileName(i), {std::byte{'x'}}));
    return mail;
}

// A block of the mail's sub node tree, where the file holds it.
struct StoredBlock {
    pst::ndb::BlockId bid;
    std::size_t at = 0;
    std::size_t cb = 0;
};

// The mail's sub node tree as the writer left it: a branch block (the root)
// and the leaf blocks it lists, in order.
struct SubNodeTree {
    StoredBlock root;
    std::vector<StoredBlock> leaves;
};

constexpr std::size_t kHeader = 8;        // btype, cLevel, cEnt, padding
constexpr std::size_t kBranchEntry = 16;  // nid, bid
constexpr std::size_t kLeafEntry = 24;    // nid, bidData, bidSub
constexpr std::uint32_t kAttachmentTable = 0x671;

std::uint64_t le64(const std::string& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);  // the file's order is the machine's here
    return value;
}

void putLe64(std::string& bytes, std::size_t at, std::uint64_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

StoredBlock findBlock(const std::string& file, const pst::ndb::WriteTransaction& store, pst::ndb::BlockId bid)
{
    const pst::Bytes data = store.readBlock(bid);
    const std::string bytes(reinterpret_cast<const char*>(data.data()), data.size());
    const std::size_t at = file.find(bytes);
    EXPECT_NE(at, std::string::npos) << "block " << bid.value << " is not in the file as it reads";
    EXPECT_EQ(file.find(bytes, at + 1), std::string::npos) << "block " << bid.value << " is in the file twice";
    return {bid, at, data.size()};
}

SubNodeTree subNodeTreeOf(const std::string& file)
{
    pst::ndb::MemoryFile memory(pst::Bytes(reinterpret_cast<const std::byte*>(file.data()),
                                           reinterpret_cast<const std::byte*>(file.data()) + file.size()));
    const auto store = pst::ndb::WriteTransaction::open(memory);
    SubNodeTree tree;
    for (const pst::ndb::NbtEntry& node : store->listNodes()) {
        if (node.nid.type() != pst::ndb::NodeType::NormalMessage)
            continue;
        tree.root = findBlock(file, *store, node.sub);
        const std::size_t count = std::uint8_t(file[tree.root.at + 2]) | std::uint8_t(file[tree.root.at + 3]) << 8;
        EXPECT_EQ(file[tree.root.at + 1], 1) << "the mail's sub node tree is not two levels deep";
        for (std::size_t i = 0; i < count; ++i)
            tree.leaves.push_back(
                findBlock(file, *store, pst::ndb::BlockId(le64(file, tree.root.at + kHeader + i * kBranchEntry + 8))));
    }
    return tree;
}

// Writes `data` as the block's contents and seals it again. libpff reads a
// sub node block only when its entries fill it exactly.
void rewrite(std::string& file, const StoredBlock& block, const std::string& data)
{
    ASSERT_EQ(data.size(), block.cb);
    file.replace(block.at, block.cb, data);
    const std::size_t size = pst::ndb::blockSize(block.cb, pst::ndb::kUnicodeGeometry.blockTrailerSize);
    pst::ndb::sealBlock({reinterpret_cast<std::byte*>(file.data() + block.at), size},
                        static_cast<std::uint16_t>(block.cb), block.bid, block.at);
}

// A branch block's contents listing `children`, each under the key `key`.
std::string branchListing(const std::vector<pst::ndb::BlockId>& children, std::uint64_t key = 0)
{
    std::string data(kHeader + children.size() * kBranchEntry, '\0');
    data[0] = 0x02;
    data[1] = 1;
    data[2] = static_cast<char>(children.size() & 0xFF);
    data[3] = static_cast<char>(children.size() >> 8);
    for (std::size_t i = 0; i < children.size(); ++i) {
        putLe64(data, kHeader + i * kBranchEntry, key);
        putLe64(data, kHeader + i * kBranchEntry + 8, children[i].value);
    }
    return data;
}

// The entries the block holds as a branch; 0 when it cannot be one.
std::size_t capacity(const StoredBlock& block)
{
    return (block.cb - kHeader) % kBranchEntry == 0 ? (block.cb - kHeader) / kBranchEntry : 0;
}

// The attachment table of the leaf that lists it points at a block the file
// does not hold: libpff cannot read the table.
void loseTheTable(std::string& file, const StoredBlock& leaf)
{
    const std::size_t count = std::uint8_t(file[leaf.at + 2]) | std::uint8_t(file[leaf.at + 3]) << 8;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = leaf.at + kHeader + i * kLeafEntry;
        if (static_cast<std::uint32_t>(le64(file, entry)) == kAttachmentTable) {
            putLe64(file, entry + 8, 0x7FFFFFF0);
            const std::size_t size = pst::ndb::blockSize(leaf.cb, pst::ndb::kUnicodeGeometry.blockTrailerSize);
            pst::ndb::sealBlock({reinterpret_cast<std::byte*>(file.data() + leaf.at), size},
                                static_cast<std::uint16_t>(leaf.cb), leaf.bid, leaf.at);
            return;
        }
    }
    ADD_FAILURE() << "the first leaf does not list the attachment table";
}

// The attachments the leaf lists, by identifier.
std::set<std::uint32_t> attachmentsOf(const std::string& file, const StoredBlock& leaf)
{
    std::set<std::uint32_t> found;
    const std::size_t count = std::uint8_t(file[leaf.at + 2]) | std::uint8_t(file[leaf.at + 3]) << 8;
    for (std::size_t i = 0; i < count; ++i) {
        const auto identifier = static_cast<std::uint32_t>(le64(file, leaf.at + kHeader + i * kLeafEntry));
        if ((identifier & 0x1F) == 0x05)
            found.insert(identifier);
    }
    return found;
}

}  // namespace

// Reading a mail's attachments one after another takes each a step from
// the one before in the list, and finds each one's object among the mail's
// sub nodes without a descent of the sub node tree for each: neither walk
// makes the mail's reading quadratic in its attachments.
TEST(AttachmentList, EachAttachmentIsFoundWithoutAWalkOfTheOthers)
{
    constexpr int kMany = 2000;
    testing_support::TempDir dir;
    const fs::path source = ost_test::writeOneMailStore(dir.path() / "many.pst", mailOf(kMany));
    engine::TPSTFile store(QString::fromStdString(source.string()));
    engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
    ASSERT_NE(mail, nullptr);
    const std::size_t walkedBefore = engine::attachmentListNodesWalked();
    const std::size_t descentsBefore = engine::subNodeDescents();
    engine::TAttachList& list = mail->Attaches(false);
    ASSERT_EQ(list.Count(), kMany);
    for (int i = 0; i < kMany; ++i) {
        engine::TPSTAttachItem* attach = list.GetAttach(i);
        ASSERT_NE(attach, nullptr) << i;
        EXPECT_EQ(attach->FileName(), QString::fromStdU16String(fileName(i)));
    }
    EXPECT_LE(engine::attachmentListNodesWalked() - walkedBefore, std::size_t(2 * kMany))
        << "nodes of the attachment list walked";
    EXPECT_LE(engine::subNodeDescents() - descentsBefore, std::size_t(kMany / 20))
        << "descents of the mail's sub node tree";
}

// A mail whose attachment table cannot be read, and whose sub node tree a
// damaged branch block makes a graph: a leaf listed twice, children shared
// level after level (as many paths as the blocks' entries multiplied), a
// block that lists itself. Each block is read once and each attachment the
// reachable leaves list is found once; the run warns that the table is lost.
TEST(AttachmentList, ADamagedSubNodeTreeGivesEachAttachmentOnce)
{
    using Blocks = std::vector<pst::ndb::BlockId>;
    // Leaves 2 to levels + 1 become branches, each listing the next as often
    // as it can hold an entry, the last of them the first leaf.
    auto sharedOver = [](std::size_t levels) {
        return [levels](std::string& file, const SubNodeTree& tree) {
            EXPECT_GT(tree.leaves.size(), levels);
            const StoredBlock& leaf = tree.leaves[0];
            const std::set<std::uint32_t> kept = attachmentsOf(file, leaf);
            rewrite(file, tree.root, branchListing(Blocks(capacity(tree.root), tree.leaves[1].bid)));
            for (std::size_t level = 1; level <= levels; ++level) {
                const StoredBlock& below = level == levels ? leaf : tree.leaves[level + 1];
                rewrite(file, tree.leaves[level], branchListing(Blocks(capacity(tree.leaves[level]), below.bid)));
            }
            loseTheTable(file, leaf);
            return kept;
        };
    };
    struct Case {
        const char* label;
        int attachments;
        std::function<std::set<std::uint32_t>(std::string& file, const SubNodeTree& tree)> damage;
    };
    const Case cases[] = {
        {"a branch lists its first leaf twice", 400,
         [](std::string& file, const SubNodeTree& tree) {
             const std::set<std::uint32_t> kept = attachmentsOf(file, tree.leaves[0]);
             EXPECT_EQ(capacity(tree.root), 2u);
             rewrite(file, tree.root, branchListing({tree.leaves[0].bid, tree.leaves[0].bid}));
             loseTheTable(file, tree.leaves[0]);
             return kept;
         }},
        {"a branch lists itself before its first leaf", 400,
         [](std::string& file, const SubNodeTree& tree) {
             const std::set<std::uint32_t> kept = attachmentsOf(file, tree.leaves[0]);
             EXPECT_EQ(capacity(tree.root), 2u);
             rewrite(file, tree.root, branchListing({tree.root.bid, tree.leaves[0].bid}));
             loseTheTable(file, tree.leaves[0]);
             return kept;
         }},
        // Some 10^14: the root's entries are six levels above the first
        // leaf's, as deep as a tree libpff reads.
        {"children shared over six levels", 2400, sharedOver(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        std::set<std::uint32_t> kept;
        std::size_t blocks = 0;
        const fs::path source = ost_test::writeOneMailStore(dir.path() / "graph.pst", mailOf(c.attachments),
                                                            [&](std::string& file) {
                                                                const SubNodeTree tree = subNodeTreeOf(file);
                                                                ASSERT_GE(tree.leaves.size(), 2u);
                                                                blocks = tree.leaves.size() + 1;
                                                                kept = c.damage(file, tree);
                                                            });
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_FALSE(kept.empty());
        const engine::SubNodeLookUpCrossCheck check;
        engine::TPSTFile store(QString::fromStdString(source.string()));
        engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
        ASSERT_NE(mail, nullptr);
        const int count = mail->storedAttachmentCount();
        EXPECT_EQ(count, int(kept.size())) << mail->listDamage().errors.join(QLatin1Char('\n')).toStdString();
        const QStringList& warnings = mail->listDamage().warnings;
        EXPECT_TRUE(
            warnings.size() == 1 &&
            warnings[0].contains(QStringLiteral("the %1 attachments found without it are converted").arg(kept.size())))
            << warnings.join(QLatin1Char('\n')).toStdString();
        if (count != int(kept.size()))
            continue;
        engine::TAttachList& list = mail->Attaches(false);
        std::set<QString> names;
        for (int i = 0; i < list.Count(); ++i)
            names.insert(list.GetAttach(i)->FileName());
        EXPECT_EQ(names.size(), kept.size()) << "an attachment is given twice, or one is lost";
        EXPECT_EQ(check.differed(), 0u) << "sub node look-ups answered otherwise than libpff's descent";

        // The list made again in a store opened anew, after the library's own
        // failed read of the table: each block of the graph is read into the
        // tree's nodes once, however many entries list it.
        engine::TPSTFile again(QString::fromStdString(source.string()));
        engine::TPSTMailItem* same = ost_test::onlyInboxMail(again);
        ASSERT_NE(same, nullptr);
        int listed = 0;
        libpff_message_get_number_of_attachments(same->item(), &listed, nullptr);
        const std::size_t readBefore = engine::subNodeBlocksRead();
        EXPECT_EQ(engine::listAttachmentsFromSubNodes(same->item()), int(kept.size()));
        EXPECT_LE(engine::subNodeBlocksRead() - readBefore, blocks)
            << "blocks of the sub node tree read to list its attachments";
    }
}

// An attachment the library handed out from its own list, left part way
// (the table names attachments that the sub node tree no longer lists; its
// first leaf is listed twice),
// stays whole when the list is then made from the sub nodes, whatever the
// order of the calls.
TEST(AttachmentList, AnAttachmentTakenBeforeTheListIsCompletedStaysWhole)
{
    testing_support::TempDir dir;
    std::set<std::uint32_t> kept;
    const fs::path source = ost_test::writeOneMailStore(dir.path() / "part.pst", mailOf(400), [&](std::string& file) {
        const SubNodeTree tree = subNodeTreeOf(file);
        ASSERT_GE(tree.leaves.size(), 2u);
        kept = attachmentsOf(file, tree.leaves[0]);
        ASSERT_EQ(capacity(tree.root), 2u);
        rewrite(file, tree.root, branchListing({tree.leaves[0].bid, tree.leaves[0].bid}));
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    engine::TPSTFile store(QString::fromStdString(source.string()));
    engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
    ASSERT_NE(mail, nullptr);
    int count = 0;
    ASSERT_EQ(libpff_message_get_number_of_attachments(mail->item(), &count, nullptr), -1)
        << "the table lists every attachment the tree does";
    libpff_item_t* first = nullptr;
    ASSERT_EQ(libpff_message_get_attachment(mail->item(), 0, &first, nullptr), 1);
    engine::PffItemPtr taken(first);
    EXPECT_EQ(engine::listAttachmentsFromSubNodes(mail->item()), int(kept.size()));
    // The attachment's place in the item tree is a node of the list.
    int subItems = -1;
    ASSERT_EQ(libpff_item_get_number_of_sub_items(taken.get(), &subItems, nullptr), 1);
    EXPECT_EQ(subItems, 0);
    std::uint32_t identifier = 0;
    ASSERT_EQ(libpff_item_get_identifier(taken.get(), &identifier, nullptr), 1);
    EXPECT_EQ(identifier, *kept.begin());
}

// The ost_store fuzz target's seed of this kind: the store of the case "a
// branch lists its first leaf twice" above, committed in its corpus.
TEST(AttachmentList, TheFuzzSeedHoldsAMailWhoseAttachmentTableCannotBeRead)
{
    const fs::path seed = testing_support::sourceDir() /
                          "engine/ost/fuzz/corpus/ost_store/attachment_table_lost_leaf_listed_twice.pst";
    ASSERT_TRUE(fs::exists(seed)) << seed;
    engine::TPSTFile store(QString::fromStdString(seed.string()));
    engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->storedAttachmentCount(), 338);
    const QStringList& warnings = mail->listDamage().warnings;
    EXPECT_TRUE(warnings.size() == 1 && warnings[0].contains(QStringLiteral("its attachment table cannot be read")))
        << warnings.join(QLatin1Char('\n')).toStdString();
}
