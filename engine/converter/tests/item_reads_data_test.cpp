// Each library item on a mail's way to the writer (the mail, its recipient
// table, its attachments, the mails attached to it at every depth) has its
// properties read from libpff once: the mail's text, its fields and what is
// carried over come from that one read.

#include "engine/converter/ost_adapters.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/record_reads.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using engine::IPSTAttaches;

struct Taken {
    int attachments = 0;
    int embedded = 0;
};

// What the writer takes of the attachments, at every depth.
void takeAttachments(IPSTAttaches* attaches, Taken& taken)
{
    for (int i = 0; attaches && i < attaches->Count(); ++i) {
        std::shared_ptr<engine::IPSTAttach> a = attaches->GetItem(i);
        ++taken.attachments;
        (void)a->FileName();
        (void)a->ContentID();
        if (auto embedded = a->EmbeddedMessage()) {
            ++taken.embedded;
            takeAttachments(embedded->attaches.get(), taken);
        } else if (QIODevice* stream = a->Stream()) {
            (void)stream->readAll();
        }
    }
}

void forEachMail(engine::TPSTFolder& folder, const std::function<void(engine::TPSTMailItem&)>& visit)
{
    for (int i = 0; i < folder.ItemCount(); ++i)
        if (auto* mail = dynamic_cast<engine::TPSTMailItem*>(folder.GetItem(i)))
            visit(*mail);
    for (int i = 0; i < folder.FolderCount(); ++i)
        forEachMail(*folder.GetFolder(i), visit);
}

struct Case {
    const char* file;
    int attachments;  // taken at every depth, over the file's mails
    int embedded;
};

class ItemReads : public ::testing::TestWithParam<Case> {};

TEST_P(ItemReads, EachItemOfAMailIsReadOnce)
{
    const auto path = testing_support::requireSharedFile(GetParam().file);
    ASSERT_FALSE(path.empty());
    engine::TPSTFile store(QString::fromStdString(path.string()));
    ASSERT_NE(store.Root(), nullptr);
    Taken taken;
    int mails = 0;
    std::size_t itemsRead = 0;
    forEachMail(*store.Root(), [&](engine::TPSTMailItem& mail) {
        ++mails;
        std::map<const libpff_item_t*, int> counted;
        {
            engine::RecordReadTally tally;
            engine::TMailParts parts = engine::BuildMailParts(mail);
            takeAttachments(parts.attaches.get(), taken);
            counted = tally.reads();
        }
        itemsRead += counted.size();
        for (const auto& [item, reads] : counted)
            EXPECT_EQ(reads, 1) << "an item of \"" << mail.Subject().toStdString() << "\" was read " << reads
                                << " times";
    });
    EXPECT_GT(mails, 0);
    EXPECT_EQ(taken.attachments, GetParam().attachments);
    EXPECT_EQ(taken.embedded, GetParam().embedded);
    // Every mail, attachment and attached mail was seen being read.
    EXPECT_GE(itemsRead, std::size_t(mails + taken.attachments + taken.embedded));
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ItemReads,
                         ::testing::Values(Case{"aranetic_four_nesting_levels.pst", 3, 2},
                                           Case{"rubymsg_attach_and_inline.pst", 2, 0},
                                           Case{"pstsdk_submessage.pst", 1, 1}));

}  // namespace
