// What a source item holds beyond the writer's road arrives on the written
// item: read back through libpff record by record and compared with the
// source's properties, named ones by property set and name.
#include "engine/mail/eml_builder.h"
#include "engine/ost/source_properties.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "platform/mapi_tags/long_ids.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/rdo/carry_over_rules.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace engine;
using namespace writer_test;

namespace {

// Whole seconds in UTC, because an RFC 822 Date holds nothing finer. Every mail the tests build
// carries this date, so a written time that differs from it must have come from the source's
// properties.
const QDateTime kCarriedDate(QDate(2021, 8, 13), QTime(16, 5, 7), Qt::UTC);

// Builds an unnamed property: the type is the one the tag declares and the bytes go in as they
// are. Where a test wants a type other than the tag's own, it passes tag.withType() here.
rdo::SourceProperty tagged(mapi::PropertyTag tag, QByteArray value)
{
    return {tag.id, static_cast<std::uint16_t>(tag.type), std::nullopt, std::move(value)};
}

// Writes the bytes low end first whatever the host's order is: le32(7) gives 07 00 00 00. The
// array must be allocated at full size first, since qToLittleEndian writes through the raw
// pointer.
QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le64(std::uint64_t v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Two bytes for each UTF-16 unit and no terminator, so "Red" becomes 6 bytes and an empty text an
// empty array. The units are taken in the host's byte order. The bytes are copied, so the result
// does not depend on the string living on.
QByteArray utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Sets the type to String whatever the tag declares. One case below uses this on purpose to give a
// time property a text value.
rdo::SourceProperty text(mapi::PropertyTag tag, const QString& s)
{
    return tagged(tag.withType(mapi::PropertyType::String), utf16(s));
}

// Takes the value unsigned, so a negative argument wraps: -1 is stored as FF FF FF FF and is read
// back as 0xFFFFFFFF.
rdo::SourceProperty int32(mapi::PropertyTag tag, std::uint32_t v)
{
    return tagged(tag.withType(mapi::PropertyType::Integer32), le32(v));
}

rdo::SourcePropertyName setOf(mapi::PropertySet set)
{
    // {data1-0000-0000-C000-000000000046}, stored little-endian.
    rdo::SourcePropertyName n;
    // The enum value is data1 and fills bytes 0 to 3. Byte 8 is the first one after data1, data2
    // and data3 (4 + 2 + 2 bytes) and byte 15 the last. The bytes not written here have to be zero
    // already, and a set whose GUID ends differently cannot be built this way.
    qToLittleEndian(static_cast<std::uint32_t>(set), n.set.data());
    n.set[8] = 0xC0;
    n.set[15] = 0x46;
    return n;
}

// The first id of the named range: what a named property's id is in the source
// does not matter to the writer, which maps the name.
constexpr std::uint16_t kFirstNamedId = 0x8000;

// A property named by number. All the named properties built here share the id 0x8000, so they can
// be told apart only by set and number, which is why findIn() compares names before ids.
rdo::SourceProperty named(mapi::LongId id, mapi::PropertyType type, QByteArray value)
{
    rdo::SourcePropertyName n = setOf(id.set);
    n.number = id.lid;
    return {kFirstNamedId, static_cast<std::uint16_t>(type), n, std::move(value)};
}

// A property named by text: isString tells that `string` is the name and not `number`. It has the
// same shared id as the numbered ones.
rdo::SourceProperty namedString(mapi::PropertySet set, const QString& name, mapi::PropertyType type, QByteArray value)
{
    rdo::SourcePropertyName n = setOf(set);
    n.isString = true;
    n.string = name;
    return {kFirstNamedId, static_cast<std::uint16_t>(type), n, std::move(value)};
}

// A FILETIME with milliseconds (and 100-ns ticks) the RFC 822 Date cannot carry.
constexpr std::uint64_t kSubmitTime = 132732291071234567ull;
// The same second as kSubmitTime, 08:05:07 on 12 August 2021 UTC, with the fraction .9876543 in
// place of .1234567. A time cut to seconds, or the two times swapped, therefore fails, and so does
// one taken from kCarriedDate, which is a day later.
constexpr std::uint64_t kCreationTime = 132732291079876543ull;
// One value stands on both the message and its To recipient, so a single constant is enough to
// check that neither copy reaches the destination.
const QByteArray kSourceEntryId = QByteArray(24, '\x5A');
const QByteArray kChangeKey = QByteArray(22, '\x33');
const QByteArray kRecurrence = QByteArray::fromHex("0430043004200000");  // a pattern's first bytes

// A mail as a source holds it: what the road cannot carry, what it carries
// less exactly, and what names the source store.
rdo::SourceItem sourceMail()
{
    rdo::SourceItem s;
    // The size 999999 is deliberately far from the truth, so a copied value would be noticed. The
    // Keywords value is a count, one offset for each string, then the strings: the count and two
    // offsets take 12 bytes, so "Red" starts at 12 and, being 6 bytes long, puts "Work" at 18.
    s.properties = {
        text(mapi::PidTagMessageClass, "IPM.Note"),
        int32(mapi::PidTagImportance, 2),   // high
        int32(mapi::PidTagSensitivity, 3),  // confidential
        text(mapi::PidTagInternetMessageId, "<id-1@example.com>"),
        tagged(mapi::PidTagConversationIndex, QByteArray(22, '\x07')),
        tagged(mapi::PidTagClientSubmitTime, le64(kSubmitTime)),
        tagged(mapi::PidTagCreationTime, le64(kCreationTime)),
        int32(mapi::PidTagMessageFlags, 0x01),        // read, sent
        tagged(mapi::PidTagEntryId, kSourceEntryId),  // never copied
        tagged(mapi::PidTagChangeKey, kChangeKey),
        tagged(mapi::PidTagSourceKey, QByteArray(22, '\x44')),
        tagged(mapi::PidTagPredecessorChangeList, QByteArray(23, '\x55')),
        tagged(mapi::PidTagMessageSize, le32(999999)),
        tagged({0x8123, mapi::PropertyType::Integer32}, le32(7)),  // a named id whose name is lost: meaningless here
        named(mapi::PidLidReminderDelta, mapi::PropertyType::Integer32, le32(15)),
        named(mapi::PidLidReminderSet, mapi::PropertyType::Boolean, QByteArray("\x01\0", 2)),  // a 2-byte slot
        named(mapi::PidLidAppointmentRecur, mapi::PropertyType::Binary, kRecurrence),
        namedString(mapi::PropertySet::PublicStrings, "Keywords", mapi::PropertyType::MultipleString,
                    le32(2) + le32(12) + le32(12 + 6) + utf16("Red") + utf16("Work")),
    };
    // Cc comes first here, while the road hands over To and Cc in separate lists. Pairing rows by
    // position alone could give Tom the Cc row's display name; pairing by recipient type cannot.
    s.recipients = {
        {int32(mapi::PidTagRecipientType, 2), text(mapi::PidTagRecipientDisplayName, "Cc display"),
         tagged(mapi::PidTagResponsibility, QByteArray("\x01", 1))},
        {int32(mapi::PidTagRecipientType, 1), text(mapi::PidTagRecipientDisplayName, "To display"),
         tagged(mapi::PidTagEntryId, kSourceEntryId)},
    };
    // Pairs with a.bin. Its data and its attach method contradict what the road delivers, so the
    // tests can tell whether the stream or these properties won. The MIME type and the hidden flag
    // have no rival on the road and must arrive.
    rdo::SourceAttachment file;
    file.properties = {text(mapi::PidTagAttachMimeTag, "application/x-test"),
                       tagged(mapi::PidTagAttachmentHidden, QByteArray("\x01", 1)),
                       tagged(mapi::PidTagAttachDataBinary, "not the data"), int32(mapi::PidTagAttachMethod, 6)};
    rdo::SourceAttachment mail;
    mail.properties = {int32(mapi::PidTagRenderingPosition, -1)};
    // The embedded item describes the attached mail itself, while mail.properties describes the
    // attachment that holds it. The two sets end up on different written objects.
    mail.embedded = std::make_shared<rdo::SourceItem>();
    // Importance 0 and the meeting class differ from the outer mail's 2 and IPM.Note, so a mix-up
    // of outer and inner properties shows in the test.
    mail.embedded->properties = {int32(mapi::PidTagImportance, 0),
                                 text(mapi::PidTagMessageClass, "IPM.Schedule.Meeting.Request"),
                                 named(mapi::PidLidAppointmentRecur, mapi::PropertyType::Binary, kRecurrence)};
    // The order matters: attachments are paired by position, so it has to match the order in which
    // SetUpTestSuite() appends a.bin and the inner mail.
    s.attachments = {file, mail};
    return s;
}

// An attachment that is a mail: it offers no stream and no file name, only the embedded message.
// The message is shared with the caller, and each call returns the same object.
class CarriedMailAttachment final : public IPSTAttach {
public:
    explicit CarriedMailAttachment(std::shared_ptr<Embedded> mail) : m_mail(std::move(mail)) {}
    QString FileName() override { return {}; }
    QString ContentID() override { return {}; }
    QIODevice* Stream() override { return nullptr; }
    std::shared_ptr<Embedded> EmbeddedMessage() override { return m_mail; }

private:
    std::shared_ptr<Embedded> m_mail;
};

// Stands for an attachment the source cannot deliver.
class UnreadableAttachment final : public IPSTAttach {
public:
    QString FileName() override { return QStringLiteral("damaged.bin"); }
    QString ContentID() override { return {}; }
    // A null stream with no embedded mail to take its place is what makes the attachment
    // unreadable. EmbeddedMessage() is not overridden, so the interface's own answer applies.
    QIODevice* Stream() override { return nullptr; }
};

// The destination's property of that id (or name) as the reader sees it.
const rdo::SourceProperty* findIn(const rdo::SourceProperties& list, const rdo::SourceProperty& wanted)
{
    for (const rdo::SourceProperty& p : list) {
        // A wanted name is compared by name only, since the destination may give it another id. A
        // wanted tag matches only unnamed properties, so a named one that happens to have the same
        // id is not taken for it. The result points into `list`, which must outlive it; null means
        // not found.
        if (wanted.name ? p.name == wanted.name : (!p.name && p.id == wanted.id))
            return &p;
    }
    return nullptr;
}

rdo::SourceProperties allOf(const ReadProperties& read)
{
    // Reads the written item into the same structure the source is described in, so findIn() can
    // look up a source property in it directly.
    return readSourceProperties(read.item(), read.recordSet());
}

// One rich mail is written once for the suite, and each test opens the file anew and looks at one
// side of it: what arrives, what stays behind, whose value wins and how the parts pair. The tests
// only read, so they can run in any order.
class CarryOver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pst.write("carry_over.pst", [](TPSTImport& writer) {
            const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
            TPSTRecipients recipients;
            // The road's names, Tom and Cid, differ from the source's "To display" and "Cc
            // display", so the display name on a written row tells which side it came from.
            recipients.FTo = recipientList({{"Tom", "tom@example.com", "SMTP"}});
            recipients.FCC = recipientList({{"Cid", "cid@example.com", "SMTP"}});
            AttachmentList attaches;
            attaches.list.append(std::make_shared<BufferAttachment>("a.bin", patternBytes(3000, 1)));
            auto inner = std::make_shared<IPSTAttach::Embedded>();
            // The inner mail's text states neither an importance nor a meeting class; the tests
            // expect both from the embedded source item.
            inner->lines = buildEml({"In", "in@example.com", "Inner", kCarriedDate, "inner", {}});
            attaches.list.append(std::make_shared<CarriedMailAttachment>(inner));
            const rdo::SourceItem source = sourceMail();
            // The attachment list and the source item are locals handed over by pointer, so both
            // have to stay alive until the call returns.
            writer.AddMail(folder, buildEml({"Ann", "ann@example.com", "Carried ", kCarriedDate, "text", {}}),
                           recipients, TPSTFields{}, &attaches, &source);
        });
    }
    static void TearDownTestSuite() { s_pst.remove(); }

    static ReadMessage mail()
    {
        // EXPECT is used because an ASSERT cannot leave a function that returns a value. If the
        // folder is empty, at(0) throws and the test fails there instead of reading past the end.
        // The message is used after the temporary PstReadback is gone.
        auto messages = PstReadback(s_pst.path()).messages({kTop, "Inbox"});
        EXPECT_EQ(messages.size(), 1u);
        return messages.at(0);
    }

    static SuitePst s_pst;
};

// Holds the path between SetUpTestSuite() and TearDownTestSuite(); static, because both run
// without a test object.
SuitePst CarryOver::s_pst;

TEST_F(CarryOver, TheReadersAcceptTheItem)
{
    // An empty string means that no reader complained. The other tests look at single properties,
    // this one at the file as a whole.
    EXPECT_EQ(readerFailures(s_pst.path()), "");
}

TEST_F(CarryOver, WhatTheRoadLacksArrivesByTagAndByName)
{
    const rdo::SourceProperties written = allOf(mail());
    const rdo::SourceItem source = sourceMail();
    // Walks the source and looks each property up in the destination, so properties the writer
    // adds by itself do not fail the test. Three kinds are passed over: those the carry-over rules
    // exclude, unnamed ids from 0x8000 up such as 0x8123, whose meaning is lost outside their
    // store, and the message flags.
    for (const rdo::SourceProperty& p : source.properties) {
        // The flags are the store's to complete (has-attachments): checked below.
        if (!p.name &&
            (rdo::carry_over::isNotCopied(p.id) || p.id >= kFirstNamedId || p.id == mapi::PidTagMessageFlags.id))
            continue;
        const rdo::SourceProperty* got = findIn(written, p);
        // Labels a failure with the property's text name, its number or its tag id, as the loop
        // would otherwise not tell which property failed.
        SCOPED_TRACE(p.name ? (p.name->isString ? p.name->string.toStdString() : std::to_string(p.name->number))
                            : std::to_string(p.id));
        // Has to end the test here, because the next lines dereference the pointer.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->type, p.type);
        // A Boolean is read back in the width of its slot.
        const bool boolean = p.type == static_cast<std::uint16_t>(mapi::PropertyType::Boolean);
        EXPECT_EQ(got->value.left(boolean ? 1 : -1), p.value.left(boolean ? 1 : -1));
    }
}

TEST_F(CarryOver, WhatNamesTheSourceStoreStaysBehind)
{
    const ReadMessage m = mail();
    for (mapi::PropertyTag tag : {mapi::PidTagChangeKey, mapi::PidTagSourceKey, mapi::PidTagPredecessorChangeList})
        EXPECT_FALSE(m.has(tag.id)) << std::hex << tag.id;
    // The new store may give the message an entry id of its own, so the check is that it is not
    // the source's rather than that there is none. The size and the recipients' entry ids are
    // treated the same way.
    EXPECT_NE(m.binary(mapi::PidTagEntryId.id), kSourceEntryId);
    EXPECT_NE(m.int32(mapi::PidTagMessageSize.id), 999999u);
    for (const ReadProperties& row : m.recipients())
        EXPECT_NE(row.binary(mapi::PidTagEntryId.id), kSourceEntryId);
    const auto attachments = m.attachments();
    ASSERT_EQ(attachments.size(), 2u);
    // The source attachment holds "not the data" as its content, so equal bytes prove that the
    // road's stream was written.
    EXPECT_TRUE(attachments[0].data() == patternBytes(3000, 1));       // the stream's, not the bag's
    EXPECT_EQ(attachments[0].int32(mapi::PidTagAttachMethod.id), 1u);  // the road's method stands
}

TEST_F(CarryOver, SourceValuesStandWhereTheRoadWasLessExact)
{
    const ReadMessage m = mail();
    // The mail's Date says 13 August at 16:05:07, so this value can only come from the source,
    // down to its last 100-ns tick.
    EXPECT_EQ(m.filetime(mapi::PidTagClientSubmitTime.id), kSubmitTime);
    EXPECT_EQ(m.filetime(mapi::PidTagCreationTime.id), kCreationTime);
    // The mask leaves out 0x10, the has-attachments flag, which the source lacks although the
    // written mail has two attachments. Within the low four bits only "read" may be set; 0x08
    // would mean unsent. Without the property value_or gives 0, which fails too.
    EXPECT_EQ(m.int32(mapi::PidTagMessageFlags.id).value_or(0) & 0x0F, 0x01u);  // read and sent, as the source
    // The source has no transport headers; none are made up from the road's text.
    EXPECT_FALSE(m.has(mapi::PidTagTransportMessageHeaders.id));
}

TEST_F(CarryOver, RecipientsPairByTypeAndAttachmentsByPosition)
{
    const ReadMessage m = mail();
    // Counts the rows that were checked. A row of another type, or without one, matches neither
    // branch and would go unnoticed; the total of 2 catches that, and a doubled row as well.
    int paired = 0;
    for (const ReadProperties& row : m.recipients()) {
        const auto type = row.int32(mapi::PidTagRecipientType.id);
        if (type == 1u) {
            // One row joins both sides: the display name is the source's, the address the road's.
            EXPECT_EQ(row.text(mapi::PidTagRecipientDisplayName.id), "To display");
            EXPECT_EQ(row.text(mapi::PidTagEmailAddress.id), "tom@example.com");
            ++paired;
        } else if (type == 2u) {
            EXPECT_EQ(row.text(mapi::PidTagRecipientDisplayName.id), "Cc display");
            EXPECT_EQ(row.boolean(mapi::PidTagResponsibility.id), true);
            ++paired;
        }
    }
    EXPECT_EQ(paired, 2);
    const auto attachments = m.attachments();
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].text(mapi::PidTagAttachMimeTag.id), "application/x-test");
    EXPECT_EQ(attachments[0].boolean(mapi::PidTagAttachmentHidden.id), true);
    // The -1 given in sourceMail(), read back as an unsigned number.
    EXPECT_EQ(attachments[1].int32(mapi::PidTagRenderingPosition.id), 0xFFFFFFFFu);
    const auto inner = attachments[1].embedded();
    // Stops here if the second attachment did not come back as a mail, as `inner` is dereferenced
    // below.
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->int32(mapi::PidTagImportance.id), 0u);
    EXPECT_EQ(inner->text(mapi::PidTagMessageClass.id), "IPM.Schedule.Meeting.Request");
    EXPECT_EQ(inner->binary(mapi::PidLidAppointmentRecur.lid), kRecurrence);
}

// Each case is one fault of the road that the source's properties mend.
struct FaultCase {
    // Serves as the folder name and as the trace label, so it must be unique: two cases with one
    // name would look for their mail in the same folder, where exactly one message is expected.
    const char* name;
    // Has to write exactly one item into the folder it is given. The writer is shared by all
    // cases, so a case must not close it.
    std::function<void(TPSTImport&, const rdo::Folder&)> write;
    // Runs after all cases are written and the file has been opened again. An ASSERT inside it
    // leaves only this function, and the loop goes on with the next case.
    std::function<void(const ReadMessage&)> check;
};

std::vector<FaultCase> faultCases()
{
    return {
        {"an Exchange-only sender is written as EX",
         [](TPSTImport& w, const rdo::Folder& f) {
             TPSTRecipients r;
             // No source item is passed in this case, so the address type has to come from
             // FSender. Only the sender is given, yet the sent-representing type is expected as EX
             // too: without a value of its own it follows the sender.
             r.FSender = {"Ann Ex", "/o=Org/ou=Site/cn=Recipients/cn=ann", "EX"};
             w.AddMail(f, buildEml({"Ann Ex", "/o=Org/ou=Site/cn=Recipients/cn=ann", "ex", kCarriedDate, "x", {}}), r,
                       TPSTFields{}, nullptr, nullptr);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.text(mapi::PidTagSenderAddressType.id), "EX");
             EXPECT_EQ(m.text(mapi::PidTagSenderEmailAddress.id), "/o=Org/ou=Site/cn=Recipients/cn=ann");
             EXPECT_EQ(m.text(mapi::PidTagSentRepresentingAddressType.id), "EX");
         }},
        {"the source's transport headers stand",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             // The counterpart of the suite's mail, which has no headers in its source and must
             // get none. Here they must come back character for character, time zone and final
             // line break included.
             s.properties = {text(mapi::PidTagTransportMessageHeaders,
                                  "Received: from a by b; Fri, 13 Aug 2021 10:05:07 -0600\r\n")};
             w.AddMail(f, buildEml({"A", "a@example.com", "headers", kCarriedDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.text(mapi::PidTagTransportMessageHeaders.id),
                       "Received: from a by b; Fri, 13 Aug 2021 10:05:07 -0600\r\n");
         }},
        {"a draft stays unsent",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             // 0x09 is read (0x01) plus unsent (0x08). Only the unsent bit is checked, so other
             // flags the store sets do not matter.
             s.properties = {int32(mapi::PidTagMessageFlags, 0x09)};
             w.AddMail(f, buildEml({"A", "a@example.com", "draft", kCarriedDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) { EXPECT_EQ(m.int32(mapi::PidTagMessageFlags.id).value_or(0) & 0x08, 0x08u); }},
        {"a meeting request keeps its class",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {text(mapi::PidTagMessageClass, "IPM.Schedule.Meeting.Request")};
             w.AddMail(f, buildEml({"A", "a@example.com", "request", kCarriedDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) { EXPECT_EQ(m.text(mapi::PidTagMessageClass.id), "IPM.Schedule.Meeting.Request"); }},
        {"an appointment in a mail folder keeps its class",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {tagged(mapi::PidTagMessageClass.withType(mapi::PropertyType::String8),
                                    "IPM.Appointment")};  // as an 8-bit store holds it
             w.AddMail(f, buildEml({"A", "a@example.com", "deleted appointment", kCarriedDate, "x", {}}), {}, {},
                       nullptr, &s);
         },
         [](const ReadMessage& m) { EXPECT_EQ(m.text(mapi::PidTagMessageClass.id), "IPM.Appointment"); }},
        {"the source's HTML body stands as its bytes, with the code pages it is in",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             // In code page 1252 the letter is the single byte E9, in UTF-8 it would be C3 A9. The
             // road carries the same text as a QString, so finding E9 again shows that the
             // source's bytes were written and not a fresh encoding. Both code pages must agree
             // with those bytes.
             s.properties = {tagged(mapi::PidTagHtml, "<p>caf\xe9</p>"), int32(mapi::PidTagInternetCodepage, 1252),
                             int32(mapi::PidTagMessageCodepage, 1252)};
             w.AddMail(f,
                       buildEml({"A", "a@example.com", "html", kCarriedDate, "x", QStringLiteral("<p>caf\u00e9</p>")}),
                       {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.binary(mapi::PidTagHtml.id), QByteArray("<p>caf\xe9</p>"));
             EXPECT_EQ(m.int32(mapi::PidTagInternetCodepage.id), 1252u);
             EXPECT_EQ(m.int32(mapi::PidTagMessageCodepage.id), 1252u);
         }},
        {"no code page or empty body where the source has none",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {text(mapi::PidTagSubject, "bare")};
             // The road's body is an empty text, which must not become an empty body property when
             // the source has no body.
             w.AddMail(f, buildEml({"A", "a@example.com", "bare", kCarriedDate, "", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_FALSE(m.has(mapi::PidTagMessageCodepage.id));
             // The text after << is evaluated only when the check fails, that is when the body
             // does exist.
             EXPECT_FALSE(m.has(mapi::PidTagBody.id)) << m.text(mapi::PidTagBody.id)->toStdString();
         }},
        {"the source's subject prefix and normalized subject arrive beside its subject",
         [](TPSTImport& w, const rdo::Folder& f) {
             // Readers that sort and thread by them do not derive them from the subject.
             rdo::SourceItem s;
             // The prefix and the normalized subject together give the full subject: "RE: " +
             // "plans" = "RE: plans".
             s.properties = {text(mapi::PidTagSubject, "RE: plans"), text(mapi::PidTagSubjectPrefix, "RE: "),
                             text(mapi::PidTagNormalizedSubject, "plans")};
             w.AddMail(f, buildEml({"A", "a@example.com", "RE: plans", kCarriedDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.text(mapi::PidTagSubject.id), "RE: plans");
             EXPECT_EQ(m.text(mapi::PidTagSubjectPrefix.id), "RE: ");
             EXPECT_EQ(m.text(mapi::PidTagNormalizedSubject.id), "plans");
         }},
        {"the source's sender and the one sent for stand where no Exchange address was rewritten",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             // The road knows only Ann. As the first case shows, the represented sender would
             // otherwise follow her, so "Boss" can come only from here. The entry ids are filled
             // with different bytes so that a swap between the two would be seen.
             s.properties = {text(mapi::PidTagSenderName, "Ann"),
                             text(mapi::PidTagSenderAddressType, "SMTP"),
                             text(mapi::PidTagSenderEmailAddress, "ann@example.com"),
                             tagged(mapi::PidTagSenderEntryId, QByteArray(20, '\x11')),
                             text(mapi::PidTagSentRepresentingName, "Boss"),
                             text(mapi::PidTagSentRepresentingAddressType, "SMTP"),
                             text(mapi::PidTagSentRepresentingEmailAddress, "boss@example.com"),
                             tagged(mapi::PidTagSentRepresentingEntryId, QByteArray(20, '\x22'))};
             TPSTRecipients r;
             r.FSender = {"Ann", "ann@example.com", "SMTP"};
             // A recipient with a name but neither address nor type. The source's row agrees,
             // holding both as empty texts, and that emptiness has to survive.
             r.FTo = recipientList({{"Nobody", "", ""}});
             s.recipients = {{int32(mapi::PidTagRecipientType, 1), text(mapi::PidTagDisplayName, "Nobody"),
                              text(mapi::PidTagAddressType, ""), text(mapi::PidTagEmailAddress, "")}};
             w.AddMail(f, buildEml({"Ann", "ann@example.com", "representing", kCarriedDate, "x", {}}), r, {}, nullptr,
                       &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.binary(mapi::PidTagSenderEntryId.id), QByteArray(20, '\x11'));
             EXPECT_EQ(m.text(mapi::PidTagSentRepresentingName.id), "Boss");
             EXPECT_EQ(m.text(mapi::PidTagSentRepresentingEmailAddress.id), "boss@example.com");
             EXPECT_EQ(m.binary(mapi::PidTagSentRepresentingEntryId.id), QByteArray(20, '\x22'));
             const auto rows = m.recipients();
             // Must end the check if the row is absent, as rows[0] is read next. The address type
             // is then expected to be present and empty, which is not the same as absent.
             ASSERT_EQ(rows.size(), 1u);
             // No address type or SMTP address made up for an address the source has none for.
             EXPECT_EQ(rows[0].text(mapi::PidTagAddressType.id), "");
             EXPECT_FALSE(rows[0].has(mapi::PidTagSmtpAddress.id));
         }},
        {"an Exchange recipient is written with the SMTP address the source holds",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             TPSTRecipients r;
             r.FTo = recipientList({{"Tom", "tom@example.com", "SMTP"}});
             // The row pairs with Tom by its recipient type, but its EX type and directory address
             // must give way to the SMTP address that FTo supplies. The usual preference for the
             // source's value is thus reversed here.
             s.recipients = {{int32(mapi::PidTagRecipientType, 1), text(mapi::PidTagDisplayName, "Tom"),
                              text(mapi::PidTagAddressType, "EX"), text(mapi::PidTagEmailAddress, "/o=Org/cn=tom")}};
             w.AddMail(f, buildEml({"Ann", "ann@example.com", "exchange", kCarriedDate, "x", {}}), r, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             const auto rows = m.recipients();
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].text(mapi::PidTagAddressType.id), "SMTP");
             EXPECT_EQ(rows[0].text(mapi::PidTagEmailAddress.id), "tom@example.com");
             EXPECT_EQ(rows[0].text(mapi::PidTagSmtpAddress.id), "tom@example.com");
         }},
        {"a source value of another type than its property's is left out",
         [](TPSTImport& w, const rdo::Folder& f) {
             // An appointment has no submit time of its own, so the source's
             // would be stored as it came: a text where the contents table
             // keeps a time.
             rdo::SourceItem s;
             // The first value is wrong for its tag because text() overrides the declared type.
             // The flags go through tagged(), which keeps the tag's own type, and serve as the
             // counter-check that one bad value does not cost the item its others.
             s.properties = {text(mapi::PidTagClientSubmitTime, "yesterday"),
                             tagged(mapi::PidTagMessageFlags, le32(0x01))};
             TPSTFields fields;
             fields.Add(QStringLiteral("subject"), QStringLiteral("typed"));
             w.AddAppointment(&f, fields, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_FALSE(m.has(mapi::PidTagClientSubmitTime.id));
             EXPECT_EQ(m.int32(mapi::PidTagMessageFlags.id).value_or(0) & 0x01, 0x01u)
                 << "a value of the right type still arrives";
         }},
        {"an attachment keeps the source's display name",
         [](TPSTImport& w, const rdo::Folder& f) {
             // The writer names an attached mail by its subject.
             AttachmentList attaches;
             auto inner = std::make_shared<IPSTAttach::Embedded>();
             inner->lines = buildEml({"In", "in@example.com", "Inner", kCarriedDate, "inner", {}});
             // The name the road suggests. The source's "Inner (2 KB)" has to win over it.
             inner->displayName = QStringLiteral("Inner");
             attaches.list.append(std::make_shared<CarriedMailAttachment>(inner));
             rdo::SourceItem s;
             // The non-null, empty item marks this entry as an attached mail that has no
             // properties of its own to carry.
             s.attachments.push_back(
                 {{text(mapi::PidTagDisplayName, "Inner (2 KB)")}, std::make_shared<rdo::SourceItem>()});
             w.AddMail(f, buildEml({"A", "a@example.com", "named", kCarriedDate, "x", {}}), {}, {}, &attaches, &s);
         },
         [](const ReadMessage& m) {
             const auto a = m.attachments();
             ASSERT_EQ(a.size(), 1u);
             EXPECT_EQ(a[0].text(mapi::PidTagDisplayName.id), "Inner (2 KB)");
         }},
        {"an unreadable attachment is left out, the rest written",
         [](TPSTImport& w, const rdo::Folder& f) {
             AttachmentList attaches;
             attaches.list.append(std::make_shared<BufferAttachment>("one.txt", "1"));
             attaches.list.append(std::make_shared<UnreadableAttachment>());
             attaches.list.append(std::make_shared<BufferAttachment>("three.txt", "3"));
             rdo::SourceItem s;
             // The source has an entry for the damaged attachment too, so pairing must go by
             // position in the full list. three.txt is at index 2 there but is written second;
             // counting only written attachments would give it "x/damaged".
             for (const char* type : {"text/one", "x/damaged", "text/three"})
                 s.attachments.push_back({{text(mapi::PidTagAttachMimeTag, QString::fromLatin1(type))}, nullptr});
             w.AddMail(f, buildEml({"A", "a@example.com", "damaged", kCarriedDate, "x", {}}), {}, {}, &attaches, &s);
         },
         [](const ReadMessage& m) {
             const auto a = m.attachments();
             ASSERT_EQ(a.size(), 2u);
             EXPECT_EQ(a[0].text(mapi::PidTagAttachLongFilename.id), "one.txt");
             EXPECT_EQ(a[0].text(mapi::PidTagAttachMimeTag.id), "text/one");
             EXPECT_EQ(a[1].text(mapi::PidTagAttachLongFilename.id), "three.txt");
             EXPECT_EQ(a[1].text(mapi::PidTagAttachMimeTag.id), "text/three");
         }},
    };
}

TEST(CarryOverFaults, EachFaultOfTheRoadIsMended)
{
    testing_support::TempDir dir;
    const auto file = dir / "faults.pst";
    const std::vector<FaultCase> cases = faultCases();
    {
        // All cases go into one file, each in a folder of its own. The block ends the writer's
        // life before the file is opened for reading.
        TPSTImport writer(QString::fromStdString(file.string()));
        for (const FaultCase& c : cases)
            c.write(writer, writer.AddFolder(writer.GetRoot(), QString::fromLatin1(c.name), "IPF.Note"));
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const PstReadback back(file);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto messages = back.messages({kTop, QString::fromLatin1(c.name)});
        // Ends the whole test at the first case whose folder does not hold exactly one message;
        // later cases are then not checked.
        ASSERT_EQ(messages.size(), 1u);
        c.check(messages[0]);
    }
}

TEST(CarryOverFaults, ContactsKeepTheirAttachmentsAndAreWrittenAsSent)
{
    testing_support::TempDir dir;
    const auto file = dir / "contact.pst";
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        AttachmentList attaches;
        attaches.list.append(std::make_shared<BufferAttachment>("card.pdf", patternBytes(500, 3)));
        rdo::SourceItem s;
        // 0x09 would make a mail an unsent draft. The class must be carried over, but the unsent
        // bit must be dropped for a contact, so the source's flags are not taken whole.
        s.properties = {text(mapi::PidTagMessageClass, "IPM.DistList"), int32(mapi::PidTagMessageFlags, 0x09)};
        // Without a folder the contact goes to "Contacts" below the top folder, where it is read
        // back. The Avatar line yields a picture attachment besides the one in the list, and the
        // checks expect the picture first.
        writer.AddContact(nullptr, "DisplayName=Team\r\nAvatar=anBlZw==\r\n", &attaches, &s);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const auto messages = PstReadback(file).messages({kTop, "Contacts"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text(mapi::PidTagMessageClass.id), "IPM.DistList");
    // A flags property that is absent passes as well, since value_or then gives 0.
    EXPECT_EQ(messages[0].int32(mapi::PidTagMessageFlags.id).value_or(0) & 0x08, 0u);
    const auto a = messages[0].attachments();
    ASSERT_EQ(a.size(), 2u);  // the photo and the file
    EXPECT_EQ(a[0].text(mapi::PidTagAttachLongFilename.id), "ContactPicture.jpg");
    EXPECT_EQ(a[1].text(mapi::PidTagAttachLongFilename.id), "card.pdf");
    EXPECT_TRUE(a[1].data() == patternBytes(500, 3));
}

// The contact text carries the picture too; the source's own attachment
// must not be replaced by one the writer makes of it, nor joined by it,
// whether the attachment's properties are paired from the item's source (the
// converter's own road) or come with the attachment itself (the import
// server's), flagged as the picture or only named as Outlook names it.
TEST(CarryOverFaults, AContactsOwnPictureArrivesAsTheSourceHoldsIt)
{
    struct Case {
        const char* name;
        // True puts the properties on the attachment object itself; false puts them in the item's
        // source, to be paired by position.
        bool carriedByTheAttachment;
        // True marks the attachment by the contact-photo property. Otherwise the file name is the
        // only sign that it is the picture.
        bool flagged;
    };
    for (const Case& c :
         {Case{"paired from the item's source", false, true}, Case{"carried by the attachment", true, true},
          Case{"carried by the attachment, named only", true, false}}) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const auto file = dir / "contact.pst";
        const QByteArray picture = patternBytes(700, 5);
        // A flagged picture gets an ordinary name, so only the flag can identify it; an unflagged
        // one needs the name "ContactPicture.jpg". Each case thus tests one way of recognition
        // alone.
        const QString fileName = c.flagged ? QStringLiteral("ann.jpg") : QStringLiteral("ContactPicture.jpg");
        auto photo = std::make_shared<rdo::SourceAttachment>();
        photo->properties = {text(mapi::PidTagAttachLongFilename, fileName),
                             text(mapi::PidTagDisplayName, "Ann's photo")};
        if (c.flagged)
            photo->properties.push_back(tagged(mapi::PidTagAttachmentContactPhoto, QByteArray(1, '\x01')));
        {
            TPSTImport writer(QString::fromStdString(file.string()));
            AttachmentList attaches;
            // The properties travel by one way only in each case: either here as the last argument
            // or, further down, in s.attachments. Neither way can hide a failure of the other.
            attaches.list.append(std::make_shared<BufferAttachment>(fileName, picture, QString(),
                                                                    c.carriedByTheAttachment ? photo : nullptr));
            rdo::SourceItem s;
            s.properties = {text(mapi::PidTagMessageClass, "IPM.Contact")};
            if (!c.carriedByTheAttachment)
                s.attachments.push_back(*photo);
            // Avatar encodes the very bytes of the attachment, so a writer that used both would
            // produce two pictures.
            writer.AddContact(nullptr, "DisplayName=Ann\r\nAvatar=" + QString::fromLatin1(picture.toBase64()) + "\r\n",
                              &attaches, &s);
            writer.Close();
        }
        EXPECT_EQ(readerFailures(file), "");
        const auto messages = PstReadback(file).messages({kTop, "Contacts"});
        ASSERT_EQ(messages.size(), 1u);
        const auto a = messages[0].attachments();
        // Exactly one: two would mean that the picture from the text was added. The name checks
        // that follow rule out that it took the attachment's place, as the display name "Ann's
        // photo" exists only in the source.
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].text(mapi::PidTagAttachLongFilename.id), fileName);
        EXPECT_EQ(a[0].text(mapi::PidTagDisplayName.id), "Ann's photo");
        if (c.flagged) {
            EXPECT_EQ(a[0].boolean(mapi::PidTagAttachmentContactPhoto.id), true);
        }
        EXPECT_TRUE(a[0].data() == picture);
    }
}

TEST(CarryOverFaults, TheStoreIsNamedAsTheDestination)
{
    testing_support::TempDir dir;
    const auto file = dir / "Mailbox Copy.pst";
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        // Nothing is added before closing, so this also covers a store without items. Its name is
        // the file name without the extension.
        writer.Close();
    }
    EXPECT_EQ(PstReadback(file).storeDisplayName(), "Mailbox Copy");
}

TEST(CarryOverFaults, ANewStoreTakesTheSourceStoresNameAndAnOldOneKeepsItsOwn)
{
    testing_support::TempDir dir;
    const auto file = dir / "Mailbox Copy.pst";
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        // Called before anything is added. The given name must win over "Mailbox Copy", which the
        // file name alone would yield.
        writer.NameNewStore(QStringLiteral("ann@example.com"));
        writer.AddMail(writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note"),
                       buildEml({"A", "a@example.com", "one", kCarriedDate, "x", {}}), {}, {}, nullptr, nullptr);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    EXPECT_EQ(PstReadback(file).storeDisplayName(), "ann@example.com");
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        // The file exists by now, so the same call must have no effect. The checks below look for
        // the first name and for the mail of the first run, which shows that the file was opened
        // and not started over.
        writer.NameNewStore(QStringLiteral("bob@example.com"));
        writer.Close();
    }
    EXPECT_EQ(PstReadback(file).storeDisplayName(), "ann@example.com");
    EXPECT_EQ(PstReadback(file).messages({kTop, "Inbox"}).size(), 1u);
}

}  // namespace
