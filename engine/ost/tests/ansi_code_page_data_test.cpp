// 8-bit strings of an ANSI store are read in the code page the file declares,
// not in Windows-1252 whatever the file holds: the item's own message code
// page, else what its locale and Internet code page point to; folder names in
// the code page the store's items declare.

#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/japanese_ansi_store.h"
#include "platform/mapi_tags/property_tags.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ost_test::JapaneseDeclaration;

namespace {

constexpr std::uint32_t kConversationTopic = 0x0070;  // PidTagConversationTopic

// The one folder of the sample that holds a mail.
engine::TPSTFolder* mailFolder(engine::TPSTFile& file)
{
    engine::TPSTRootFolder* root = file.Root();
    for (int i = 0; root && i < root->FolderCount(); ++i)
        if (root->GetFolder(i)->ItemCount() == 1)
            return root->GetFolder(i);
    return nullptr;
}

}  // namespace

TEST(AnsiCodePageData, EightBitStringsAreReadInTheCodePageTheItemDeclares)
{
    struct Case {
        const char* what;
        JapaneseDeclaration declaration;
        QString subject;
        QString folder;
        int storeCodePage;
    };
    const QString japanese = QStringLiteral("Here is a \u65E5\u672C\u8A9E message");
    // Declared as Windows-1252 the bytes are read so, as Outlook would read them.
    const Case cases[] = {
        {"declares 932", JapaneseDeclaration::CodePage932, japanese, QStringLiteral("Sample2"), 932},
        {"declares 1252", JapaneseDeclaration::CodePage1252,
         QStringLiteral("Here is a \u201C\u00FA\u2013{\u0152\u00EA message"), QStringLiteral("Sample2"), 1252},
        {"declares the locale 1041 and ISO-2022-JP", JapaneseDeclaration::LocaleOnly, japanese,
         QStringLiteral("\u65E5\u672C\u8A9E2"), 932},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir tmp;
        const fs::path path = ost_test::japaneseAnsiStore(tmp, c.declaration);
        ASSERT_FALSE(path.empty());
        engine::TPSTFile file(QString::fromStdString(path.string()));
        ASSERT_FALSE(file.IsUnicode());
        EXPECT_EQ(file.Codepage(), c.storeCodePage);
        engine::TPSTFolder* folder = mailFolder(file);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->Name(), c.folder);
        auto* mail = dynamic_cast<engine::TPSTMailItem*>(folder->GetItem(0));
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(mail->Subject(), c.subject);
        // Both string readers, on the subject and on the conversation topic.
        EXPECT_EQ(engine::subjectText(engine::ReadEntryUTF8(mail->item(), 0, mapi::PidTagSubject.id)), c.subject);
        EXPECT_EQ(engine::ReadEntryUTF16(mail->item(), 0, kConversationTopic), c.subject);
        EXPECT_EQ(engine::ReadEntryUTF8(mail->item(), 0, kConversationTopic), c.subject);
    }
}
