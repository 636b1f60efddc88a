// A contact's notes are text: where the contact holds them only as RTF, the
// notes are the RTF's text, never the markup of a rendering. The contacts are
// written by the store's own writer, as Outlook keeps notes typed into a
// contact: an RTF body and no plain-text body.

#include "engine/ost/contact_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/folder_lookup.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/compressed_rtf.h"
#include "platform/pst/messaging/store.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

using pst::ltp::PropertyValue;

// Copies text's full length instead of stopping at a zero byte. The result owns its bytes, so it
// may outlive text.
pst::Bytes bytesOf(const std::string& text)
{
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return pst::Bytes(data, data + text.size());
}

// An empty argument leaves its property out of the draft altogether, instead of storing an empty
// value. Two empty arguments thus give a contact with no body property at all, which is what the
// "no body" case needs.
pst::messaging::MessageDraft contactDraft(const std::string& rtf, const std::u16string& plain)
{
    pst::messaging::MessageDraft contact;
    contact.properties.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Contact"));
    contact.properties.set(mapi::PidTagSubject, PropertyValue::string(u"Doe, Jane"));
    contact.properties.set(mapi::PidTagDisplayName, PropertyValue::string(u"Jane Doe"));
    if (!rtf.empty()) {
        const pst::Bytes raw = bytesOf(rtf);
        // This property holds RTF in its compressed form, so the raw bytes go through compressRtf
        // first.
        contact.properties.set(mapi::PidTagRtfCompressed, PropertyValue::binary(pst::messaging::compressRtf(raw)));
    }
    if (!plain.empty())
        contact.properties.set(mapi::PidTagBody, PropertyValue::string(plain));
    return contact;
}

TEST(ContactNotesData, NotesHeldOnlyAsRtfAreItsTextWithoutMarkup)
{
    // In the first case \'e9 is read in code page 1252 and gives é, \par gives a CRLF, and the
    // bold group leaves only its word. In the HTML case the htmltag groups and what stands between
    // \htmlrtf and \htmlrtf0 drop out, so just "Call back" and one line end remain.
    const struct {
        const char* what;
        std::string rtf;
        std::u16string plain;
        QString notes;
    } cases[] = {
        {"RTF only",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Call <back> & "
         "caf\\'e9\\par {\\b after} 5\\par}",
         {},
         QStringLiteral("Call <back> & caf\u00E9\r\nafter 5\r\n")},
        {"HTML carried in RTF",
         "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
         "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}{\\*\\htmltag41 </head>}{\\*\\htmltag50 <body>}"
         "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Call back\\htmlrtf }\\htmlrtf0 "
         "{\\*\\htmltag72 </p>}\\htmlrtf \\par \\htmlrtf0 {\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}",
         {},
         QStringLiteral("Call back\r\n")},
        {"plain text beside the RTF", "{\\rtf1\\ansi Other\\par}", u"Typed notes", QStringLiteral("Typed notes")},
        {"no body", {}, {}, QString()},
    };
    testing_support::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives the cases separate files, contact1.pst to contact4.pst, so that none
        // reads the store of another.
        const fs::path file = dir / ("contact" + std::to_string(++n) + ".pst");
        {
            // The inner block ends the writer's life after commit(), before TPSTFile opens the
            // same path.
            auto store = pst::messaging::Store::create(file, u"Contacts");
            const auto contacts = store->addFolder(store->ipmSubtree(), u"Contacts", u"IPF.Contact");
            store->addMessage(contacts, contactDraft(c.rtf, c.plain));
            store->commit();
        }
        TPSTFile store(QString::fromStdString(file.string()));
        // A missing root becomes a null folder, so the assertion below reports it instead of a
        // null pointer being followed.
        TPSTFolder* folder = store.Root() ? ost_test::subFolderNamed(*store.Root(), QStringLiteral("Contacts"))
                                          : nullptr;
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->ItemCount(), 1);
        auto* contact = dynamic_cast<TPSTContactItem*>(folder->GetItem(0));
        ASSERT_NE(contact, nullptr);
        // As std::string, a null QString and an empty one compare equal, so "no body" passes with
        // either. A mismatch is also printed as readable text.
        EXPECT_EQ(contact->Field(TPSTContactField::pcfNotes).toString().toStdString(), c.notes.toStdString());
    }
}

}  // namespace
}  // namespace engine
