// Contacts written through TPSTImport from their field text and read back
// through libpff: each field lands in the property Outlook shows it from
// ([MS-OXOCNTC]), with line breaks and "=" kept.

#include "engine/writer/contact_text.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace engine;
using namespace writer_test;

namespace {

// A property as the test reads it: a tag id, or a named one when `set` is not null.
struct Property {
    // The tag's id or, when `set` is given, the number of the name within that set.
    std::uint32_t id;
    // Points to a constant that must outlive the table. An entry such as {0x3001} leaves it null
    // and so means a plain tag.
    const QUuid* set = nullptr;
};

// Each row is used twice: valueOf() feeds its value to the writer, and the test expects the same
// value in its property.
struct TextFieldCase {
    TPSTContactField field;
    const char* value;  // UTF-8; may hold CR LF, "=" and "\"
    Property property;
};

// The values are all different, down to the last digit of the phone numbers, so a text that lands
// in a neighbouring property is noticed. The notes end in a backslash and the letter n, not in a
// line break: such a pair must come back unchanged.
const TextFieldCase kTextFields[] = {
    {TPSTContactField::pcfDisplayName, "Dr. Jürgen Müller", {0x3001}},
    {TPSTContactField::pcfFileAs, "Müller, Jürgen", {0x8005, &kPsetidAddress}},
    {TPSTContactField::pcfGenerationalAbbreviation, "Jr.", {0x3A05}},
    {TPSTContactField::pcfGivenName, "Jürgen", {0x3A06}},
    {TPSTContactField::pcfInitials, "J.M.", {0x3A0A}},
    {TPSTContactField::pcfSurname, "Müller", {0x3A11}},
    {TPSTContactField::pcfPostalAddress, "Hauptstraße 1\r\n50667 Köln", {0x3A15}},
    {TPSTContactField::pcfCompanyName, "Beispiel & Söhne GmbH", {0x3A16}},
    {TPSTContactField::pcfJobTitle, "Engineer", {0x3A17}},
    {TPSTContactField::pcfDepartmentName, "R&D", {0x3A18}},
    {TPSTContactField::pcfOfficeLocation, "Room 4.2", {0x3A19}},
    {TPSTContactField::pcfCallbackPhoneNumber, "+49 221 1", {0x3A02}},
    {TPSTContactField::pcfPrimaryPhoneNumber, "+49 221 2", {0x3A1A}},
    {TPSTContactField::pcfHomePhoneNumber, "+49 221 3", {0x3A09}},
    {TPSTContactField::pcfBusinessPhoneNumber1, "+49 221 4", {0x3A08}},
    {TPSTContactField::pcfBusinessPhoneNumber2, "+49 221 5", {0x3A1B}},
    {TPSTContactField::pcfMobilePhoneNumber, "+49 171 6", {0x3A1C}},
    {TPSTContactField::pcfBusinessFaxNumber, "+49 221 7", {0x3A24}},
    {TPSTContactField::pcfCountry, "Deutschland", {0x3A26}},
    {TPSTContactField::pcfLocality, "Köln", {0x3A27}},
    {TPSTContactField::pcfTitle, "Dr.", {0x3A45}},  // display name prefix
    {TPSTContactField::pcfEMailAddress1, "jm@example.de", {0x8083, &kPsetidAddress}},
    {TPSTContactField::pcfEMailAddress2, "j.mueller@example.com", {0x8093, &kPsetidAddress}},
    {TPSTContactField::pcfEMailAddress3, "jm3@example.org", {0x80A3, &kPsetidAddress}},
    {TPSTContactField::pcfIMAddress, "jm@im.example.de", {0x8062, &kPsetidAddress}},
    {TPSTContactField::pcfWorkAddress, "Domplatz 2\r\nKöln", {0x801B, &kPsetidAddress}},
    {TPSTContactField::pcfWebAddress, "https://example.de/a=b?c\\d", {0x802B, &kPsetidAddress}},
    {TPSTContactField::pcfNotes, "First line\r\nsecond = line\r\n\r\nC:\\path\\n", {0x1000}},
};

// Exactly 3830 days of 86400 seconds, so a shift by a time zone would move it off midnight.
constexpr qint64 kBirthday = 330912000;  // 1980-06-26 00:00
const QByteArray kPicture = patternBytes(5000, 7);

// The callback through which ContactToStrings() asks for each field's value. The type differs by
// field: a UTC date, raw picture bytes or text. A field that is not in the table gets an empty
// text.
QVariant valueOf(TPSTContactField f)
{
    if (f == TPSTContactField::pcfBirthday)
        return QDateTime::fromSecsSinceEpoch(kBirthday, QTimeZone::utc());
    if (f == TPSTContactField::pcfAvatar)
        return kPicture;
    for (const TextFieldCase& c : kTextFields) {
        if (c.field == f)
            return QString::fromUtf8(c.value);
    }
    return QString();
}

// One PST with the contact of every field, and contacts of the text's edge cases.
class ContactRoundTrip : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_pst.write("contacts.pst", [](TPSTImport& writer) {
            // Without a folder the contact is written to "Contacts", apart from the edge cases, so
            // it is the first one there.
            writer.AddContact(nullptr, ContactToStrings(valueOf).join("\r\n"), nullptr, nullptr);
            // The three contacts below are found again by the order in which they are written, so
            // a new one belongs at the end, or the indexes in EdgesOfTheFieldText have to change.
            const rdo::Folder edge = writer.AddFolder(writer.GetRoot(), "Edge", "IPF.Contact");
            // Keys in any case, a value holding "=", a line without "=", an
            // unknown key, a birthday of 0, LF-only line ends.
            writer.AddContact(&edge,
                              "displayname=Edge One\nBIRTHDAY=0\nNotes=a=b\nno separator here\nShoeSize=44\nAvatar=\n",
                              nullptr, nullptr);
            // CR-only line ends; an empty value sets an empty text, an empty birthday nothing.
            writer.AddContact(&edge, "DisplayName=Edge Two\rSurname=\rBirthday=\r", nullptr, nullptr);
            // One day before 1970: the number is negative and must be neither refused nor read as
            // a large unsigned one.
            writer.AddContact(&edge, "DisplayName=Before 1970\r\nBirthday=-86400\r\n", nullptr, nullptr);
        });
    }
    static void TearDownTestSuite() { s_pst.remove(); }

protected:
    static ReadMessage contact(const QString& folder, std::size_t index)
    {
        const auto messages = PstReadback(s_pst.path()).messages({kTop, folder});
        // Throws because an ASSERT cannot be used in a function that returns a value, and an index
        // past the end must not be read. The text names the folder and index that were asked for.
        if (index >= messages.size())
            throw std::runtime_error("no contact " + std::to_string(index) + " in " + folder.toStdString());
        return messages[index];
    }

    static inline SuitePst s_pst;
};

}  // namespace

TEST_F(ContactRoundTrip, TheFilePassesTheReaders)
{
    EXPECT_EQ(readerFailures(s_pst.path()), "");
}

TEST_F(ContactRoundTrip, EveryTextFieldLandsInItsProperty)
{
    const ReadMessage c = contact("Contacts", 0);
    // The field text does not state a class; the writer supplies it.
    EXPECT_EQ(c.text(0x001A), "IPM.Contact");
    for (const TextFieldCase& f : kTextFields) {
        SCOPED_TRACE(contactFieldKey(f.field).toStdString());
        const QString expected = QString::fromUtf8(f.value);
        // A named property is looked up by set and number, because its id in the file is assigned
        // by the store.
        if (f.property.set)
            EXPECT_EQ(c.text(NamedId{f.property.id, *f.property.set}), expected);
        else
            EXPECT_EQ(c.text(f.property.id), expected);
    }
}

TEST_F(ContactRoundTrip, BirthdayIsKeptAsUtcAndAsLocalWallTime)
{
    const ReadMessage c = contact("Contacts", 0);
    // Both properties must hold the same number: the date goes in as UTC midnight, and no zone
    // offset may appear in either.
    EXPECT_EQ(c.filetime(0x3A42), fileTimeOfUnix(kBirthday));
    EXPECT_EQ(c.filetime(NamedId{0x80DE, kPsetidAddress}), fileTimeOfUnix(kBirthday));
}

TEST_F(ContactRoundTrip, PictureIsTheContactPhotoAttachment)
{
    const ReadMessage c = contact("Contacts", 0);
    // The flag on the contact and the one on the attachment are separate properties, and both must
    // be set for the one picture.
    EXPECT_EQ(c.boolean(NamedId{0x8015, kPsetidAddress}), true);  // has picture
    const auto attachments = c.attachments();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].boolean(0x7FFF), true);  // attachment contact photo
    // [MS-OXOCNTC] 2.2.1.8.3
    EXPECT_EQ(attachments[0].text(0x3707), "ContactPicture.jpg");
    EXPECT_EQ(attachments[0].text(0x3704), "ContactPicture.jpg");
    EXPECT_EQ(attachments[0].text(0x3001), "ContactPicture.jpg");
    EXPECT_EQ(attachments[0].text(0x3703), ".jpg");
    EXPECT_TRUE(attachments[0].data() == kPicture);
}

TEST_F(ContactRoundTrip, EdgesOfTheFieldText)
{
    struct Case {
        std::size_t index;
        const char* displayName;
        // An empty optional means that the property must not exist. "BIRTHDAY=0" is therefore a
        // real date, the start of 1970, while "Birthday=" leaves none.
        std::optional<std::uint64_t> birthday;
        std::optional<QString> notes;
        // Distinguishes an existing empty text, QString(), from no property at all: "Surname="
        // gives the first, leaving the line out the second.
        std::optional<QString> surname;
        bool picture;
    } cases[] = {
        {0, "Edge One", fileTimeOfUnix(0), QStringLiteral("a=b"), std::nullopt, false},
        {1, "Edge Two", std::nullopt, std::nullopt, QString(), false},
        {2, "Before 1970", fileTimeOfUnix(-86400), std::nullopt, std::nullopt, false},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(e.displayName);
        const ReadMessage c = contact("Edge", e.index);
        EXPECT_EQ(c.text(0x3001), QString::fromLatin1(e.displayName));
        // Compares optionals, so it checks presence and value at once. For -86400 the expected
        // time is 864000000000 ticks of 100 ns before the one for 0.
        EXPECT_EQ(c.filetime(0x3A42), e.birthday);
        EXPECT_EQ(c.text(0x1000), e.notes);
        EXPECT_EQ(c.text(0x3A11), e.surname);
        // "Avatar=" without a value must not produce an empty picture attachment.
        EXPECT_EQ(c.attachments().size(), e.picture ? 1u : 0u);
    }
}
