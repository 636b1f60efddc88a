// A mail's recipients are listed by their rows when the mail is opened and
// each is read again when the writer asks for it. A row that cannot be read
// the second time (the library short of memory for it) is left out
// with a warning, never written as a recipient without name or address. The
// store is one the project's writer makes; the second read is failed here.

#include "engine/converter/ost_adapters.h"
#include "engine/ost/tests/written_store.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/pst_readback.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>

namespace fs = std::filesystem;
using pst::ltp::PropertyValue;

namespace {

// The record set libpff is not to give: of that item, at that index.
std::atomic<libpff_item_t*> g_failItem{nullptr};
std::atomic<int> g_failSet{-1};

}  // namespace

// The program's definition comes before the library's: it refuses the set
// armed, as the library does when it cannot make one, and hands every other
// call to the library.
extern "C" int libpff_item_get_record_set_by_index(libpff_item_t* item, int index, libpff_record_set_t** set,
                                                   libpff_error_t** error)
{
    using Function = int (*)(libpff_item_t*, int, libpff_record_set_t**, libpff_error_t**);
    static const auto library = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "libpff_item_get_record_set_by_index"));
    if (item && item == g_failItem.load() && index == g_failSet.load())
        return -1;
    return library ? library(item, index, set, error) : -1;
}

namespace {

// A value only the source row carries, to tell whose row a recipient got.
constexpr mapi::PropertyTag kRowMark{0x5FFF, mapi::PropertyType::Integer32};

// Armed for as long as it lives.
struct FailedSet {
    FailedSet(libpff_item_t* item, int set)
    {
        g_failSet = set;
        g_failItem = item;
    }
    ~FailedSet()
    {
        g_failItem = nullptr;
        g_failSet = -1;
    }
};

pst::messaging::RecipientDraft markedRecipient(int i, std::int32_t type)
{
    pst::messaging::RecipientDraft r;
    const std::u16string name = QStringLiteral("Person %1").arg(i).toStdU16String();
    r.properties.set(mapi::PidTagRecipientType, PropertyValue::integer32(type));
    r.properties.set(mapi::PidTagDisplayName, PropertyValue::string(name));
    r.properties.set(mapi::PidTagAddressType, PropertyValue::string(u"SMTP"));
    r.properties.set(mapi::PidTagEmailAddress,
                     PropertyValue::string(QStringLiteral("person%1@example.com").arg(i).toStdU16String()));
    r.properties.set(kRowMark, PropertyValue::integer32(i));
    return r;
}

}  // namespace

TEST(RecipientReadAgain, ARowThatCannotBeReadAgainIsLeftOutWithAWarning)
{
    testing_support::TempDir tmp;
    pst::messaging::MessageDraft draft = ost_test::mailDraft(u"read again");
    draft.recipients.push_back(markedRecipient(0, mapi::kRecipientTo));
    draft.recipients.push_back(markedRecipient(1, mapi::kRecipientTo));
    draft.recipients.push_back(markedRecipient(2, mapi::kRecipientCc));
    draft.recipients.push_back(markedRecipient(3, mapi::kRecipientTo));
    const fs::path source = ost_test::writeOneMailStore(tmp.path() / "recipients.pst", draft);
    const fs::path written = tmp.path() / "written.pst";

    QStringList warnings;
    {
        engine::TPSTFile store(QString::fromStdString(source.string()));
        engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
        ASSERT_NE(mail, nullptr);
        engine::TPSTImport writer(QString::fromStdString(written.string()));
        const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
        engine::TMailParts parts = engine::BuildMailParts(*mail);
        ASSERT_EQ(parts.recipients.FTo->Count(), 3);
        {
            // Person 1's row, listed as the mail was opened.
            FailedSet failed(mail->recipientTable(), 1);
            writer.AddMail(folder, parts.lines, parts.recipients, parts.fields, parts.attaches.get(), &parts.source);
        }
        writer.Close();
        warnings = *parts.warnings;
    }

    const auto messages = writer_test::PstReadback(written).messages({writer_test::kTop, "Inbox"});
    ASSERT_EQ(messages.size(), 1u);
    QStringList got;
    for (const writer_test::ReadProperties& r : messages[0].recipients())
        got << r.text(mapi::PidTagDisplayName.id).value_or("(none)") + " " +
                   QString::number(r.int32(kRowMark.id).value_or(99));
    // Each written recipient keeps its own row.
    EXPECT_EQ(got, QStringList({"Person 0 0", "Person 3 3", "Person 2 2"})) << got.join(", ").toStdString();
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("recipient") && warnings[0].contains("left out")) << warnings[0].toStdString();
}
