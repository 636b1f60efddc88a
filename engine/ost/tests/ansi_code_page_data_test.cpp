// 8-bit strings of an ANSI store are read in the code page the file declares,
// not in Windows-1252 whatever the file holds: the item's own message code
// page, else what its locale and Internet code page point to; folder names in
// the code page the store's items declare.

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/folder_lookup.h"
#include "engine/ost/tests/japanese_ansi_store.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/store.h"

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

// An attachment declares no code page: its names are read in its message's,
// not in the store's. (Recipient rows are read the same way; this store's
// writer types their columns as Unicode, so it cannot make an 8-bit one.)
TEST(AnsiCodePageData, AttachmentNamesAreReadInTheirMessagesCodePage)
{
    using mapi::PropertyTag;
    using mapi::PropertyType;
    using pst::ltp::PropertyValue;
    const auto string8 = [](const std::string& bytes) {
        const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
        return PropertyValue(PropertyType::String8, pst::Bytes(data, data + bytes.size()));
    };
    testing_support::TempDir tmp;
    const fs::path file = tmp / "mixed.pst";
    {
        auto store = pst::messaging::Store::create(file, u"mixed");
        const auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        // Two Western mails make the store's code page 1252; the third is Japanese.
        for (std::int32_t codePage : {1252, 1252, 932}) {
            pst::messaging::MessageDraft mail;
            mail.properties.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
            mail.properties.set(mapi::PidTagMessageCodepage, PropertyValue::integer32(codePage));
            mail.properties.set(mapi::PidTagSubject, PropertyValue::string(codePage == 932 ? u"japanese" : u"western"));
            pst::messaging::AttachmentDraft attach;
            attach.properties.set(PropertyTag{mapi::PidTagAttachLongFilename.id, PropertyType::String8},
                                  string8(ost_test::kJapaneseFolderBytes + ".txt"));
            attach.properties.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(pst::Bytes{std::byte{'x'}}));
            mail.attachments.push_back(std::move(attach));
            store->addMessage(inbox, mail);
        }
        store->commit();
    }
    const QString japanese = QStringLiteral("\u65E5\u672C\u8A9E2");
    const QString western = QString::fromLatin1(ost_test::kJapaneseFolderBytes.data(),
                                                static_cast<qsizetype>(ost_test::kJapaneseFolderBytes.size()));
    engine::TPSTFile pst(QString::fromStdString(file.string()));
    ASSERT_NE(pst.Root(), nullptr);
    engine::TPSTFolder* inbox = ost_test::subFolderNamed(*pst.Root(), QStringLiteral("Inbox"));
    ASSERT_NE(inbox, nullptr);
    ASSERT_EQ(inbox->ItemCount(), 3);
    int japaneseMails = 0;
    for (int i = 0; i < inbox->ItemCount(); ++i) {
        auto* mail = dynamic_cast<engine::TPSTMailItem*>(inbox->GetItem(i));
        ASSERT_NE(mail, nullptr);
        const bool isJapanese = mail->Subject() == QStringLiteral("japanese");
        japaneseMails += isJapanese ? 1 : 0;
        SCOPED_TRACE(mail->Subject().toStdString());
        engine::TPSTAttachItem* attach = mail->Attaches(false).GetAttach(0);
        ASSERT_NE(attach, nullptr);
        if (isJapanese) {
            EXPECT_EQ(attach->FileName(), japanese + QStringLiteral(".txt"));
        } else {
            // Windows-1252 reads each byte as a character of its own: none is lost.
            EXPECT_EQ(attach->FileName().size(), western.size() + 4);
        }
    }
    EXPECT_EQ(japaneseMails, 1);
}
