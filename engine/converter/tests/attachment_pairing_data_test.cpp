// An attachment whose own properties the file cannot give is left out and
// said, and moves none of the others onto the wrong properties: the writer
// finds each attachment's carried-over properties by the attachment's
// identity in the source, not by its place in the list. The store is one the
// project's writer makes, with the middle attachment's property block
// damaged.

#include "engine/converter/ost_adapters.h"
#include "engine/ost/tests/written_store.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/pst_readback.h"
#include "platform/mapi_tags/property_tags.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using pst::ltp::PropertyValue;

namespace {

std::vector<std::byte> utf16Bytes(const std::u16string& text)
{
    std::vector<std::byte> bytes;
    for (char16_t c : text) {
        bytes.push_back(std::byte(c & 0xFF));
        bytes.push_back(std::byte(c >> 8));
    }
    return bytes;
}

// Breaks the signature of the heap whose block holds `marker` (a value only
// that block holds): libpff then cannot read any property of its node.
void breakHeapHolding(std::string& file, const std::u16string& marker)
{
    const std::size_t at = file.find(ost_test::storedBytes(utf16Bytes(marker)));
    ASSERT_NE(at, std::string::npos) << "the marker is not in the store";
    // A heap starts its block (64-byte aligned) with its index offset, then
    // the signatures 0xEC and 0xBC (a property context).
    const std::string signature = ost_test::storedBytes({std::byte{0xEC}, std::byte{0xBC}});
    for (std::size_t block = at / 64 * 64;; block -= 64) {
        if (file.compare(block + 2, 2, signature) == 0) {
            file.replace(block + 2, 2, ost_test::storedBytes({std::byte{0}, std::byte{0}}));
            return;
        }
        ASSERT_GT(block, 0u) << "no heap holds the marker";
    }
}

struct Attachment {
    std::u16string name;
    std::u16string location;  // carried over: the writer's road does not set it
};

const Attachment kAttachments[] = {
    {u"first.txt", u"pairing-first-location"},
    {u"middle.txt", u"pairing-middle-location"},
    {u"last.txt", u"pairing-last-location"},
};

fs::path writeStore(const fs::path& dir)
{
    pst::messaging::MessageDraft mail = ost_test::mailDraft(u"three attachments");
    for (const Attachment& a : kAttachments) {
        pst::messaging::AttachmentDraft draft = ost_test::attachmentDraft(a.name, utf16Bytes(a.name));
        draft.properties.set(mapi::PidTagAttachContentLocation, PropertyValue::string(a.location));
        mail.attachments.push_back(std::move(draft));
    }
    return ost_test::writeOneMailStore(dir / "pairing.pst", mail,
                                       [](std::string& bytes) { breakHeapHolding(bytes, kAttachments[1].location); });
}

}  // namespace

TEST(AttachmentPairing, AnUnreadableAttachmentIsLeftOutAndTheOthersKeepTheirOwnProperties)
{
    testing_support::TempDir tmp;
    const fs::path source = writeStore(tmp.path());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const fs::path written = tmp.path() / "written.pst";
    QStringList warnings;
    {
        engine::TPSTFile store(QString::fromStdString(source.string()));
        engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
        ASSERT_NE(mail, nullptr);

        engine::TMailParts parts = engine::BuildMailParts(*mail);
        engine::TPSTImport writer(QString::fromStdString(written.string()));
        const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
        writer.AddMail(folder, parts.lines, parts.recipients, parts.fields, parts.attaches.get(), &parts.source);
        writer.Close();
        warnings = *parts.warnings;
    }

    const auto messages = writer_test::PstReadback(written).messages({writer_test::kTop, "Inbox"});
    ASSERT_EQ(messages.size(), 1u);
    const auto attachments = messages[0].attachments();
    ASSERT_EQ(attachments.size(), 2u) << "the unreadable attachment is written as if it were read";
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const Attachment& want = kAttachments[i == 0 ? 0 : 2];
        EXPECT_EQ(attachments[i].text(mapi::PidTagAttachLongFilename.id), QString::fromStdU16String(want.name));
        EXPECT_EQ(attachments[i].text(mapi::PidTagAttachContentLocation.id), QString::fromStdU16String(want.location));
    }
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QLatin1String("cannot be read and is left out"))) << warnings[0].toStdString();
}
