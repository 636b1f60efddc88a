// 8-bit strings of an ANSI store are read in the code page the file declares,
// not in Windows-1252 whatever the file holds. The fixture is the ANSI sample
// store with its mail's subject and conversation topic rewritten in Shift-JIS
// and its message code page set to 932, patched in the permute-encoded bytes
// (the property context blocks carry no CRC check that libpff enforces).

#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ndb/encoding.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kConversationTopic = 0x0070;  // PidTagConversationTopic

std::string encoded(std::string plain)
{
    pst::ndb::encodeData(pst::ndb::CryptMethod::Permute, 0,
                         std::as_writable_bytes(std::span<char>(plain.data(), plain.size())));
    return plain;
}

// Replaces every occurrence of `from` by `to` (same length); the count of replacements.
int replaceAll(std::string& data, const std::string& from, const std::string& to)
{
    int count = 0;
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + from.size())) {
        data.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

// The sample store with "sample" in the subject as 日本語 in Shift-JIS (the
// same six bytes) and PidTagMessageCodepage 1252 changed to 932.
fs::path japaneseAnsiStore(const testing_support::TempDir& tmp, bool declare932)
{
    const fs::path source = testing_support::requireSharedFile("pstsdk_sample2_ansi.pst");
    if (source.empty())
        return {};
    std::ifstream in(source, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string subject = "Here is a sample message";
    const std::string japanese = "Here is a \x93\xFA\x96\x7B\x8C\xEA message";
    EXPECT_GT(replaceAll(data, encoded(subject), encoded(japanese)), 0);
    if (declare932) {
        // The property context row of PidTagMessageCodepage: id, type, value.
        EXPECT_GT(replaceAll(data, encoded(std::string("\xFD\x3F\x03\x00\xE4\x04\x00\x00", 8)),
                             encoded(std::string("\xFD\x3F\x03\x00\xA4\x03\x00\x00", 8))),
                  0);
    }
    const fs::path copy = tmp / "ja_ansi.pst";
    std::ofstream(copy, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return copy;
}

engine::TPSTMailItem* onlyMail(engine::TPSTFile& file)
{
    engine::TPSTRootFolder* root = file.Root();
    if (!root || root->FolderCount() < 1)
        return nullptr;
    for (int i = 0; i < root->FolderCount(); ++i) {
        engine::TPSTFolder* folder = root->GetFolder(i);
        if (folder->Name() == QLatin1String("Sample2") && folder->ItemCount() == 1)
            return dynamic_cast<engine::TPSTMailItem*>(folder->GetItem(0));
    }
    return nullptr;
}

}  // namespace

TEST(AnsiCodePageData, EightBitStringsAreReadInTheCodePageTheItemDeclares)
{
    struct Case {
        bool declare932;
        QString subject;
    };
    // Without a declaration the bytes are Windows-1252, as Outlook would read them.
    const Case cases[] = {
        {true, QStringLiteral("Here is a \u65E5\u672C\u8A9E message")},
        {false, QStringLiteral("Here is a \u201C\u00FA\u2013{\u0152\u00EA message")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declare932 ? "declares 932" : "declares 1252");
        testing_support::TempDir tmp;
        const fs::path path = japaneseAnsiStore(tmp, c.declare932);
        ASSERT_FALSE(path.empty());
        engine::TPSTFile file(QString::fromStdString(path.string()));
        ASSERT_FALSE(file.IsUnicode());
        engine::TPSTMailItem* mail = onlyMail(file);
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(mail->Subject(), c.subject);
        // Both string readers, on the subject and on the conversation topic.
        EXPECT_EQ(engine::subjectText(engine::ReadEntryUTF8(mail->item(), 0, mapi::PidTagSubject.id)), c.subject);
        EXPECT_EQ(engine::ReadEntryUTF16(mail->item(), 0, kConversationTopic), c.subject);
        EXPECT_EQ(engine::ReadEntryUTF8(mail->item(), 0, kConversationTopic), c.subject);
    }
}
