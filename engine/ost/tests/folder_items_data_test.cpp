// How a folder hands out its message objects, and the special-folder kinds,
// on real files.

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/folder_lookup.h"
#include "engine/ost/tests/pff_export.h"
#include "platform/pst/messaging/store.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;

namespace {

// The two kinds of test file are looked up by different helpers, so the flag must match the file.
QString fileName(const char* name, bool ost)
{
    const auto path = ost ? testing_support::requireOstFile(name) : testing_support::requireSharedFile(name);
    return QString::fromStdString(path.string());
}

}  // namespace

// Follows one slot through its life: the same pointer while the object lives, a new read after
// Free(), and no loss of a held object when the folder is cleared.
TEST(FolderItemsData, SlotsGiveTheSameObjectUntilItIsFreed)
{
    TPSTFile file(fileName("pstextractortest@outlook.com.ost", true));
    ASSERT_NE(file.Root(), nullptr);
    TPSTFolder* inbox = ost_test::subFolderNamed(*file.Root(), QStringLiteral("Inbox"));
    ASSERT_NE(inbox, nullptr);
    const int count = inbox->ItemCount();
    ASSERT_EQ(count, 10);
    // Both ends of the range are tried, the count itself and -1. A bad index throws, whereas a
    // null result is left for an item that can't be had.
    EXPECT_THROW(inbox->GetItem(count), std::out_of_range);
    EXPECT_THROW(inbox->GetItem(-1), std::out_of_range);

    TPSTDetailItem* first = inbox->GetItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(inbox->GetItem(0), first);
    // The subject is copied before Free(), as first must not be used afterwards. The renewed
    // object is compared by subject and not by address, because a new object may land on the old
    // address.
    const QString subject = dynamic_cast<TPSTMailItem*>(first)->Subject();
    first->Free();
    TPSTDetailItem* again = inbox->GetItem(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dynamic_cast<TPSTMailItem*>(again)->Subject(), subject);

    // A held object survives ClearItems, and the folder keeps its slots.
    again->AddRef();
    // The reference taken above is what keeps the object here, so the slot must still give the
    // same pointer.
    inbox->ClearItems(true);
    EXPECT_EQ(inbox->GetItem(0), again);
    // Released by its last holder, it goes at once (the folder is not cached).
    again->Release(-1);
    inbox->ClearItems(true);
    // After the folder's item was renewed every message reads as before.
    for (int i = 0; i < count; ++i) {
        TPSTDetailItem* item = inbox->GetItem(i);
        ASSERT_NE(item, nullptr) << i;
        // Freeing the item within the loop makes the folder read the messages one after another
        // instead of holding all ten.
        item->Free();
    }
    inbox->ClearItems(true);
    // Clearing drops objects, not messages, so the count stays.
    EXPECT_EQ(inbox->ItemCount(), count);
}

// The counterpart to the test above: with caching on, an object that nobody holds stays in its
// slot until ClearItems(false).
TEST(FolderItemsData, CachedFolderKeepsReleasedObjects)
{
    TPSTFile file(fileName("pstextractortest@outlook.com.ost", true));
    ASSERT_NE(file.Root(), nullptr);
    TPSTFolder* inbox = ost_test::subFolderNamed(*file.Root(), QStringLiteral("Inbox"));
    ASSERT_NE(inbox, nullptr);
    inbox->setCached(true);
    TPSTDetailItem* item = inbox->GetItem(1);
    ASSERT_NE(item, nullptr);
    item->Release(0);
    // Only the pointer is compared. After the ClearItems call below, item must not be used any
    // more.
    EXPECT_EQ(inbox->GetItem(1), item);
    inbox->ClearItems(false);  // uncaches and frees what nobody holds
    EXPECT_FALSE(inbox->Cached());
}

// libpff finds each sub folder by walking its siblings: listing thousands of
// them must not walk once for each, or a wide store reads in quadratic time.
TEST(FolderItemsData, ThousandsOfSiblingFoldersAreListedWithoutWalkingThem)
{
    // Large enough to tell the two ways apart: one walk for each folder would count about 3000,
    // far above the 100 allowed below.
    constexpr int kSiblings = 3000;
    testing_support::TempDir dir;
    const auto path = dir / "siblings.pst";
    {
        // The block closes the writer before the file is opened for reading.
        auto store = pst::messaging::Store::create(path, u"siblings");
        for (int i = 0; i < kSiblings; ++i)
            store->addFolder(store->ipmSubtree(), QStringLiteral("Sibling %1").arg(i).toStdU16String(), u"IPF.Note");
        store->commit();
    }
    // The counter may already hold walks from earlier reads, so only the difference is judged. It
    // is taken before the file is opened, which puts the opening under the limit as well.
    const std::size_t walksBefore = subNodeLookUpsWalked();
    TPSTFile file(QString::fromStdString(path.string()));
    ASSERT_NE(file.Root(), nullptr);
    TPSTFolder* top = file.Root();
    // The siblings may hang directly under the root or one level down. Fewer than 3000 folders at
    // the root means that they are below it.
    if (top->FolderCount() < kSiblings)
        top = ost_test::subFolderNamed(*top, QStringLiteral("Top of Outlook data file"));
    ASSERT_NE(top, nullptr);
    ASSERT_GE(top->FolderCount(), kSiblings);
    std::vector<QString> names;
    // Other folders may stand beside the siblings, so they are picked by prefix and the exact
    // count is checked afterwards.
    for (int i = 0; i < top->FolderCount(); ++i)
        if (TPSTFolder* sub = top->GetFolder(i); sub && sub->Name().startsWith(QLatin1String("Sibling ")))
            names.push_back(sub->Name());
    ASSERT_EQ(names.size(), std::size_t(kSiblings));
    EXPECT_EQ(names.front(), QStringLiteral("Sibling 0"));
    // The order is that of creation. Sorted as text, the last name would be "Sibling 999".
    EXPECT_EQ(names.back(), QStringLiteral("Sibling 2999"));
    EXPECT_LT(subNodeLookUpsWalked() - walksBefore, std::size_t(100));
}

TEST(FolderItemsData, SpecialFoldersAndPaths)
{
    // The ost flag serves twice: it picks the lookup for the file, and it is the value IsOST()
    // must report.
    struct Case {
        const char* file;
        bool ost;
        const char* folder;
        TPSTFolderKind kind;
    } cases[] = {
        {"pstextractortest@outlook.com.ost", true, "Inbox", TPSTFolderKind::fkInbox},
        {"pstextractortest@outlook.com.ost", true, "Sent Items", TPSTFolderKind::fkSent},
        {"pstextractortest@outlook.com.ost", true, "Deleted Items", TPSTFolderKind::fkTrash},
        {"pstextractortest@outlook.com.ost", true, "Outbox", TPSTFolderKind::fkOutbox},
        {"pstextractortest@outlook.com.ost", true, "Calendar", TPSTFolderKind::fkOther},
        {"aranetic_unsent_email.pst", false, "Deleted Items", TPSTFolderKind::fkTrash},
        {"aranetic_unsent_email.pst", false, "Outbox", TPSTFolderKind::fkOutbox},
        {"aranetic_unsent_email.pst", false, "Sent Items", TPSTFolderKind::fkSent},
        {"aranetic_unsent_email.pst", false, "Drafts", TPSTFolderKind::fkDrafts},
        {"aranetic_unsent_email.pst", false, "Inbox", TPSTFolderKind::fkInbox},
        {"aranetic_unsent_email.pst", false, "Calendar", TPSTFolderKind::fkOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.folder);
        TPSTFile file(fileName(c.file, c.ost));
        ASSERT_NE(file.Root(), nullptr);
        EXPECT_EQ(file.IsOST(), c.ost);
        TPSTFolder* folder = ost_test::subFolderNamed(*file.Root(), QString::fromUtf8(c.folder));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->Kind(), c.kind);
        // A path starts below the root and ends with a backslash, so "Inbox" gives "Inbox\". The
        // root's own path is therefore empty, as checked at the end.
        EXPECT_EQ(folder->Path(), QString::fromUtf8(c.folder) + QLatin1Char('\\'));
    }
    TPSTFile ost(fileName("pstextractortest@outlook.com.ost", true));
    TPSTFolder* calendar = ost_test::subFolderNamed(*ost.Root(), QStringLiteral("Calendar"));
    ASSERT_NE(calendar, nullptr);
    TPSTFolder* holidays = ost_test::subFolderNamed(*calendar, QStringLiteral("United States holidays"));
    ASSERT_NE(holidays, nullptr);
    EXPECT_EQ(holidays->Path(), QStringLiteral("Calendar\\United States holidays\\"));
    // The kind says only fkOther for a calendar, so the class of the object is what shows that a
    // folder holds appointments.
    EXPECT_NE(dynamic_cast<TPSTAppointmentFolder*>(holidays), nullptr);
    EXPECT_EQ(ost.Root()->Path(), QString());
}

// Takes a message that has another message attached and reads the inner one through its
// attachment.
TEST(FolderItemsData, EmbeddedMessagesAreMailItemsNotEmptyFiles)
{
    TPSTFile file(fileName("rubymsg_msg_in_msg.pst", false));
    ASSERT_NE(file.Root(), nullptr);
    TPSTDetailItem* item = file.Root()->GetItem(0);
    ASSERT_NE(item, nullptr);
    TAttachList& list = item->Attaches(false);
    ASSERT_EQ(list.Count(), 2);
    TPSTAttachItem* embedded = list.GetAttach(0);
    ASSERT_NE(embedded, nullptr);
    // Asserted before AsMailItem(), whose result is used below without a null check.
    ASSERT_TRUE(embedded->isEmbeddedMessage());
    TPSTAttachMailItem* mail = embedded->AsMailItem();
    EXPECT_FALSE(mail->Subject().isEmpty());
    EXPECT_TRUE(embedded->FileName().endsWith(QLatin1String(".msg"))) << embedded->FileName().toStdString();
    // The inner message shares the lock provider of the folder that holds the outer one.
    EXPECT_EQ(mail->GetLockProvider(), file.Root());
    // Its own recipients and body are there for the converter to write.
    mail->FillRecipients();
    EXPECT_TRUE(mail->RecipientsResolved());
    // The list holds two entries, so index 2 is just past the end. GetAttach answers null there,
    // unlike GetItem of a folder, which throws.
    EXPECT_EQ(list.GetAttach(2), nullptr);
    // Freed last, because list, embedded and mail were all reached through this item.
    item->Free();
}
