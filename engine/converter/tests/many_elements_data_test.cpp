// A mail of very many attachments or recipients is written holding one of
// them at a time: each is read from the source when the writer asks for it,
// with its own properties, and let go before the next, so what the
// conversion holds does not grow with their number. The store is one the
// project's writer makes; the conversion is the converter's own, into a PST.

#include "engine/converter/ost_adapters.h"
#include "engine/ost/libpff_overrides/message_sub_nodes.h"
#include "engine/ost/record_reads.h"
#include "engine/ost/tests/written_store.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/pst_readback.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface (its header is not always installed).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace fs = std::filesystem;
using pst::ltp::PropertyValue;

namespace {

constexpr int kMany = 1000;

// Carried over from the source: the writer's road sets neither.
constexpr mapi::PropertyTag kTrackStatus{0x5FFF, mapi::PropertyType::Integer32};

std::vector<std::byte> bytesOf(const std::string& text)
{
    const auto* begin = reinterpret_cast<const std::byte*>(text.data());
    return {begin, begin + text.size()};
}

std::u16string numbered(const char* prefix, int i)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i).toStdU16String();
}

pst::messaging::AttachmentDraft fileDraft(int i)
{
    pst::messaging::AttachmentDraft a = ost_test::attachmentDraft(
        numbered("file ", i), bytesOf("sixteen bytes " + std::to_string(i % 10) + "!"));
    a.properties.set(mapi::PidTagAttachContentLocation, PropertyValue::string(numbered("location ", i)));
    return a;
}

// Many files, and in the middle a mail that carries files of its own: the
// same road at every depth.
pst::messaging::MessageDraft manyAttachments()
{
    pst::messaging::MessageDraft mail = ost_test::mailDraft(u"many attachments");
    for (int i = 0; i < kMany; ++i) {
        if (i == kMany / 2) {
            pst::messaging::AttachmentDraft attached;
            attached.properties.set(mapi::PidTagDisplayName, PropertyValue::string(u"inner"));
            attached.embedded = std::make_unique<pst::messaging::MessageDraft>(ost_test::mailDraft(u"inner"));
            for (int k = 0; k < 3; ++k)
                attached.embedded->attachments.push_back(fileDraft(100000 + k));
            mail.attachments.push_back(std::move(attached));
            continue;
        }
        mail.attachments.push_back(fileDraft(i));
    }
    return mail;
}

pst::messaging::MessageDraft manyRecipients()
{
    pst::messaging::MessageDraft mail = ost_test::mailDraft(u"many recipients");
    for (int i = 0; i < kMany; ++i) {
        pst::messaging::RecipientDraft r;
        const std::u16string address = numbered("person", i) + u"@example.com";
        r.properties.set(mapi::PidTagRecipientType, PropertyValue::integer32(mapi::kRecipientTo + i % 3));
        r.properties.set(mapi::PidTagDisplayName, PropertyValue::string(numbered("Person ", i)));
        r.properties.set(mapi::PidTagAddressType, PropertyValue::string(u"SMTP"));
        r.properties.set(mapi::PidTagEmailAddress, PropertyValue::string(address));
        r.properties.set(kTrackStatus, PropertyValue::integer32(i));
        mail.recipients.push_back(std::move(r));
    }
    return mail;
}

// Converts the store's one mail into `written`; the most record sets the
// conversion held at once.
int convert(const fs::path& source, const fs::path& written, QStringList& warnings)
{
    engine::TPSTFile store(QString::fromStdString(source.string()));
    engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
    if (!mail)
        return -1;
    engine::TPSTImport writer(QString::fromStdString(written.string()));
    const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
    engine::RecordSetTally tally;
    engine::TMailParts parts = engine::BuildMailParts(*mail);
    writer.AddMail(folder, parts.lines, parts.recipients, parts.fields, parts.attaches.get(), &parts.source);
    const int peak = tally.peak();
    writer.Close();
    warnings = *parts.warnings;
    return peak;
}

// The heap's bytes in use, and the most since the last reset: counted by
// the sanitizer's allocator hooks, so that what libpff allocates counts too.
class HeapPeak {
public:
    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&HeapPeak::allocated,
                                                                                &HeapPeak::freed) != 0;
        return installed;
#else
        return false;
#endif
    }
    static long long now()
    {
        return s_now.load();
    }
    static long long peakSinceReset()
    {
        return s_peak.load();
    }
    static void reset()
    {
        s_peak.store(s_now.load());
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static void allocated(const volatile void*, std::size_t size)
    {
        const long long now = s_now.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
        long long peak = s_peak.load();
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void freed(const volatile void* p)
    {
        s_now.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
    }
#endif
    static inline std::atomic<long long> s_now{0};
    static inline std::atomic<long long> s_peak{0};
};

// The mail, its attachments and recipient rows, an attached mail and its
// own: a few sets at a time, never one for each of a thousand.
constexpr int kFewSets = 16;

}  // namespace

TEST(ManyElements, AMailOfManyAttachmentsIsWrittenOneAttachmentAtATime)
{
    testing_support::TempDir tmp;
    const fs::path source = ost_test::writeOneMailStore(tmp.path() / "attachments.pst", manyAttachments());
    const fs::path written = tmp.path() / "written.pst";
    QStringList warnings;
    const std::size_t walkedBefore = engine::attachmentListNodesWalked();
    const int peak = convert(source, written, warnings);
    ASSERT_GE(peak, 0);
    EXPECT_LE(peak, kFewSets) << "the attachments are all held while the mail is written";
    // Each attachment a step from the one before, not a walk of the list.
    EXPECT_LE(engine::attachmentListNodesWalked() - walkedBefore, std::size_t(2 * kMany))
        << "nodes of the attachment list walked";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    const auto messages = writer_test::PstReadback(written).messages({writer_test::kTop, "Inbox"});
    ASSERT_EQ(messages.size(), 1u);
    const auto attachments = messages[0].attachments();
    ASSERT_EQ(attachments.size(), std::size_t(kMany));
    for (int i = 0; i < kMany; ++i) {
        SCOPED_TRACE(i);
        const writer_test::ReadAttachment& a = attachments[std::size_t(i)];
        if (i == kMany / 2) {
            const std::optional<writer_test::ReadMessage> inner = a.embedded();
            ASSERT_TRUE(inner);
            const auto files = inner->attachments();
            ASSERT_EQ(files.size(), 3u);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(files[std::size_t(k)].text(mapi::PidTagAttachContentLocation.id),
                          QString::fromStdU16String(numbered("location ", 100000 + k)));
            continue;
        }
        EXPECT_EQ(a.text(mapi::PidTagAttachLongFilename.id), QString::fromStdU16String(numbered("file ", i)));
        EXPECT_EQ(a.text(mapi::PidTagAttachContentLocation.id), QString::fromStdU16String(numbered("location ", i)));
        EXPECT_EQ(a.data().size(), 16);
    }
}

TEST(ManyElements, AMailOfManyRecipientsIsWrittenOneRowAtATime)
{
    testing_support::TempDir tmp;
    const fs::path source = ost_test::writeOneMailStore(tmp.path() / "recipients.pst", manyRecipients());
    const fs::path written = tmp.path() / "written.pst";
    QStringList warnings;
    const int peak = convert(source, written, warnings);
    ASSERT_GE(peak, 0);
    EXPECT_LE(peak, kFewSets) << "the recipient rows are all held while the mail is written";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    const auto messages = writer_test::PstReadback(written).messages({writer_test::kTop, "Inbox"});
    ASSERT_EQ(messages.size(), 1u);
    const auto recipients = messages[0].recipients();
    ASSERT_EQ(recipients.size(), std::size_t(kMany));
    // To, then Cc, then Bcc, each in the source's order, each with its own
    // row's properties.
    std::vector<int> order;
    for (int type = 0; type < 3; ++type)
        for (int i = type; i < kMany; i += 3)
            order.push_back(i);
    for (std::size_t at = 0; at < recipients.size(); ++at) {
        SCOPED_TRACE(at);
        const int i = order[at];
        EXPECT_EQ(recipients[at].text(mapi::PidTagDisplayName.id), QString::fromStdU16String(numbered("Person ", i)));
        EXPECT_EQ(recipients[at].int32(mapi::PidTagRecipientType.id), std::uint32_t(mapi::kRecipientTo + i % 3));
        EXPECT_EQ(recipients[at].int32(kTrackStatus.id), std::uint32_t(i));
    }
}

// The one mail of a store of many recipients, as the OST model opens it.
struct OpenedManyRecipients {
    testing_support::TempDir tmp;
    fs::path file = ost_test::writeOneMailStore(tmp.path() / "recipients.pst", manyRecipients());
    engine::TPSTFile store{QString::fromStdString(file.string())};
    engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
};

// libpff holds a message's recipient table once: never a second copy of
// it, not even for a moment while the converter is handed the table.
TEST(ManyElements, TheLibraryHoldsARecipientTableOnce)
{
    if (!HeapPeak::available())
        GTEST_SKIP() << "counted through the address sanitizer's allocator";
    OpenedManyRecipients opened;
    engine::TPSTMailItem* mail = opened.mail;
    ASSERT_NE(mail, nullptr);
    const long long before = HeapPeak::now();
    HeapPeak::reset();
    ASSERT_NE(mail->recipientTable(), nullptr);
    const long long held = HeapPeak::now() - before;
    const long long peak = HeapPeak::peakSinceReset() - before;
    EXPECT_LT(double(peak), 1.25 * double(held)) << "held " << held << " bytes, " << peak << " at once";
    EXPECT_LT(held, 2000LL * kMany) << "the table takes more than a row's worth for each recipient";
}

// What the converter hands the writer for a mail's recipients holds a row
// number for each: each recipient's names are read when it is asked for.
TEST(ManyElements, AMailsRecipientListsHoldARowNumberEach)
{
    if (!HeapPeak::available())
        GTEST_SKIP() << "counted through the address sanitizer's allocator";
    OpenedManyRecipients opened;
    engine::TPSTMailItem* mail = opened.mail;
    ASSERT_NE(mail, nullptr);
    ASSERT_NE(mail->recipientTable(), nullptr);
    const long long before = HeapPeak::now();
    engine::TMailParts parts = engine::BuildMailParts(*mail);
    const long long held = HeapPeak::now() - before;
    EXPECT_LT(held, 64LL * kMany) << "the mail's parts hold " << held << " bytes";
    ASSERT_TRUE(parts.recipients.FTo);
    EXPECT_EQ(parts.recipients.FTo->Count() + parts.recipients.FCC->Count() + parts.recipients.FBCC->Count(), kMany);
}
