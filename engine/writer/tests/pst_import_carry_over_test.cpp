// What a source item holds beyond the writer's road arrives on the written
// item: read back through libpff record by record and compared with the
// source's properties, named ones by property set and name.
#include "engine/mail/eml_builder.h"
#include "engine/ost/source_properties.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "platform/rdo/carry_over_rules.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace engine;
using namespace writer_test;

namespace {

const QDateTime kDate(QDate(2021, 8, 13), QTime(16, 5, 7), Qt::UTC);

rdo::SourceProperty tagged(std::uint16_t id, std::uint16_t type, QByteArray value)
{
    return {id, type, std::nullopt, std::move(value)};
}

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

QByteArray utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

rdo::SourceProperty text(std::uint16_t id, const QString& s)
{
    return tagged(id, 0x001F, utf16(s));
}

rdo::SourceProperty int32(std::uint16_t id, std::uint32_t v)
{
    return tagged(id, 0x0003, le32(v));
}

rdo::SourcePropertyName setOf(std::uint32_t data1)
{
    // {data1-0000-0000-C000-000000000046}, stored little-endian.
    rdo::SourcePropertyName n;
    qToLittleEndian(data1, n.set.data());
    n.set[8] = 0xC0;
    n.set[15] = 0x46;
    return n;
}

rdo::SourceProperty named(std::uint32_t set, std::uint32_t lid, std::uint16_t type, QByteArray value)
{
    rdo::SourcePropertyName n = setOf(set);
    n.number = lid;
    return {0x8000, type, n, std::move(value)};
}

rdo::SourceProperty namedString(std::uint32_t set, const QString& name, std::uint16_t type, QByteArray value)
{
    rdo::SourcePropertyName n = setOf(set);
    n.isString = true;
    n.string = name;
    return {0x8000, type, n, std::move(value)};
}

// A FILETIME with milliseconds (and 100-ns ticks) the RFC 822 Date cannot carry.
constexpr std::uint64_t kSubmitTime = 132732291071234567ull;
constexpr std::uint64_t kCreationTime = 132732291079876543ull;
const QByteArray kSourceEntryId = QByteArray(24, '\x5A');
const QByteArray kChangeKey = QByteArray(22, '\x33');
const QByteArray kRecurrence = QByteArray::fromHex("0430043004200000");  // a pattern's first bytes

// A mail as a source holds it: what the road cannot carry, what it carries
// less exactly, and what names the source store.
rdo::SourceItem sourceMail()
{
    rdo::SourceItem s;
    s.properties = {
        text(0x001A, "IPM.Note"),
        int32(0x0017, 2),                         // importance high
        int32(0x0036, 3),                         // sensitivity confidential
        text(0x1035, "<id-1@example.com>"),       // Internet message id
        tagged(0x0071, 0x0102, QByteArray(22, '\x07')),  // conversation index
        tagged(0x0039, 0x0040, le64(kSubmitTime)),
        tagged(0x3007, 0x0040, le64(kCreationTime)),
        int32(0x0E07, 0x01),                      // read, sent
        tagged(0x0FFF, 0x0102, kSourceEntryId),   // never copied
        tagged(0x65E2, 0x0102, kChangeKey),
        tagged(0x65E0, 0x0102, QByteArray(22, '\x44')),
        tagged(0x65E3, 0x0102, QByteArray(23, '\x55')),
        tagged(0x0E08, 0x0003, le32(999999)),
        tagged(0x8123, 0x0003, le32(7)),          // a named id whose name is lost: meaningless here
        named(0x00062008, 0x8501, 0x0003, le32(15)),            // PidLidReminderDelta
        named(0x00062008, 0x8503, 0x000B, QByteArray("\x01\0", 2)),  // PidLidReminderSet, 2-byte slot
        named(0x00062002, 0x8216, 0x0102, kRecurrence),         // PidLidAppointmentRecur
        namedString(0x00020329, "Keywords", 0x101F,
                    le32(2) + le32(12) + le32(12 + 6) + utf16("Red") + utf16("Work")),
    };
    s.recipients = {
        {int32(0x0C15, 2), text(0x5FF6, "Cc display"), tagged(0x0E0F, 0x000B, QByteArray("\x01", 1))},
        {int32(0x0C15, 1), text(0x5FF6, "To display"), tagged(0x0FFF, 0x0102, kSourceEntryId)},
    };
    rdo::SourceAttachment file;
    file.properties = {text(0x370E, "application/x-test"), tagged(0x7FFE, 0x000B, QByteArray("\x01", 1)),
                       tagged(0x3701, 0x0102, "not the data"), int32(0x3705, 6)};
    rdo::SourceAttachment mail;
    mail.properties = {int32(0x370B, -1)};
    mail.embedded = std::make_shared<rdo::SourceItem>();
    mail.embedded->properties = {int32(0x0017, 0), text(0x001A, "IPM.Schedule.Meeting.Request"),
                                 named(0x00062002, 0x8216, 0x0102, kRecurrence)};
    s.attachments = {file, mail};
    return s;
}

class MailAttachment final : public IPSTAttach {
public:
    explicit MailAttachment(std::shared_ptr<Embedded> mail) : m_mail(std::move(mail)) {}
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
    QIODevice* Stream() override { return nullptr; }
};

// The destination's property of that id (or name) as the reader sees it.
const rdo::SourceProperty* findIn(const rdo::SourceProperties& list, const rdo::SourceProperty& wanted)
{
    for (const rdo::SourceProperty& p : list) {
        if (wanted.name ? p.name == wanted.name : (!p.name && p.id == wanted.id))
            return &p;
    }
    return nullptr;
}

rdo::SourceProperties allOf(const ReadProperties& read)
{
    return readSourceProperties(read.item(), read.recordSet());
}

class CarryOver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pst.write("carry_over.pst", [](TPSTImport& writer) {
            const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
            TPSTRecipients recipients;
            recipients.FTo = recipientList({{"Tom", "tom@example.com", "SMTP"}});
            recipients.FCC = recipientList({{"Cid", "cid@example.com", "SMTP"}});
            AttachmentList attaches;
            attaches.list.append(std::make_shared<BufferAttachment>("a.bin", patternBytes(3000, 1)));
            auto inner = std::make_shared<IPSTAttach::Embedded>();
            inner->lines = buildEml({"In", "in@example.com", "Inner", kDate, "inner", {}});
            attaches.list.append(std::make_shared<MailAttachment>(inner));
            const rdo::SourceItem source = sourceMail();
            writer.AddMail(folder, buildEml({"Ann", "ann@example.com", "Carried ", kDate, "text", {}}), recipients,
                           TPSTFields{}, &attaches, &source);
        });
    }
    static void TearDownTestSuite() { s_pst.remove(); }

    static ReadMessage mail()
    {
        auto messages = PstReadback(s_pst.path()).messages({kTop, "Inbox"});
        EXPECT_EQ(messages.size(), 1u);
        return messages.at(0);
    }

    static SuitePst s_pst;
};

SuitePst CarryOver::s_pst;

TEST_F(CarryOver, TheReadersAcceptTheItem)
{
    EXPECT_EQ(readerFailures(s_pst.path()), "");
}

TEST_F(CarryOver, WhatTheRoadLacksArrivesByTagAndByName)
{
    const rdo::SourceProperties written = allOf(mail());
    const rdo::SourceItem source = sourceMail();
    for (const rdo::SourceProperty& p : source.properties) {
        // The flags are the store's to complete (has-attachments): checked below.
        if (!p.name && (rdo::carry_over::isNotCopied(p.id) || p.id >= 0x8000 || p.id == 0x0E07))
            continue;
        const rdo::SourceProperty* got = findIn(written, p);
        SCOPED_TRACE(p.name ? (p.name->isString ? p.name->string.toStdString() : std::to_string(p.name->number))
                            : std::to_string(p.id));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->type, p.type);
        // A Boolean is read back in the width of its slot.
        EXPECT_EQ(got->value.left(p.type == 0x000B ? 1 : -1), p.value.left(p.type == 0x000B ? 1 : -1));
    }
}

TEST_F(CarryOver, WhatNamesTheSourceStoreStaysBehind)
{
    const ReadMessage m = mail();
    for (std::uint32_t id : {0x65E2u, 0x65E0u, 0x65E3u})
        EXPECT_FALSE(m.has(id)) << std::hex << id;
    EXPECT_NE(m.binary(0x0FFF), kSourceEntryId);
    EXPECT_NE(m.int32(0x0E08), 999999u);
    for (const ReadProperties& row : m.recipients())
        EXPECT_NE(row.binary(0x0FFF), kSourceEntryId);
    const auto attachments = m.attachments();
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_TRUE(attachments[0].data() == patternBytes(3000, 1));  // the stream's, not the bag's
    EXPECT_EQ(attachments[0].int32(0x3705), 1u);                  // the road's method stands
}

TEST_F(CarryOver, SourceValuesStandWhereTheRoadWasLessExact)
{
    const ReadMessage m = mail();
    EXPECT_EQ(m.filetime(0x0039), kSubmitTime);
    EXPECT_EQ(m.filetime(0x3007), kCreationTime);
    EXPECT_EQ(m.int32(0x0E07).value_or(0) & 0x0F, 0x01u);  // read and sent, as the source
    // The source has no transport headers; none are made up from the road's text.
    EXPECT_FALSE(m.has(0x007D));
}

TEST_F(CarryOver, RecipientsPairByTypeAndAttachmentsByPosition)
{
    const ReadMessage m = mail();
    int paired = 0;
    for (const ReadProperties& row : m.recipients()) {
        const auto type = row.int32(0x0C15);
        if (type == 1u) {
            EXPECT_EQ(row.text(0x5FF6), "To display");
            EXPECT_EQ(row.text(0x3003), "tom@example.com");
            ++paired;
        } else if (type == 2u) {
            EXPECT_EQ(row.text(0x5FF6), "Cc display");
            EXPECT_EQ(row.boolean(0x0E0F), true);
            ++paired;
        }
    }
    EXPECT_EQ(paired, 2);
    const auto attachments = m.attachments();
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].text(0x370E), "application/x-test");
    EXPECT_EQ(attachments[0].boolean(0x7FFE), true);
    EXPECT_EQ(attachments[1].int32(0x370B), 0xFFFFFFFFu);
    const auto inner = attachments[1].embedded();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->int32(0x0017), 0u);
    EXPECT_EQ(inner->text(0x001A), "IPM.Schedule.Meeting.Request");
    EXPECT_EQ(inner->binary(NamedId{0x8216, kPsetidAppointment}.lid), kRecurrence);
}

// Each case is one fault of the road that the source's properties mend.
struct FaultCase {
    const char* name;
    std::function<void(TPSTImport&, const rdo::Folder&)> write;
    std::function<void(const ReadMessage&)> check;
};

std::vector<FaultCase> faultCases()
{
    return {
        {"an Exchange-only sender is written as EX",
         [](TPSTImport& w, const rdo::Folder& f) {
             TPSTRecipients r;
             r.FSender = {"Ann Ex", "/o=Org/ou=Site/cn=Recipients/cn=ann", "EX"};
             w.AddMail(f, buildEml({"Ann Ex", "/o=Org/ou=Site/cn=Recipients/cn=ann", "ex", kDate, "x", {}}), r,
                       TPSTFields{}, nullptr, nullptr);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.text(0x0C1E), "EX");
             EXPECT_EQ(m.text(0x0C1F), "/o=Org/ou=Site/cn=Recipients/cn=ann");
             EXPECT_EQ(m.text(0x0064), "EX");
         }},
        {"the source's transport headers stand",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {text(0x007D, "Received: from a by b; Fri, 13 Aug 2021 10:05:07 -0600\r\n")};
             w.AddMail(f, buildEml({"A", "a@example.com", "headers", kDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.text(0x007D), "Received: from a by b; Fri, 13 Aug 2021 10:05:07 -0600\r\n");
         }},
        {"a draft stays unsent",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {int32(0x0E07, 0x09)};
             w.AddMail(f, buildEml({"A", "a@example.com", "draft", kDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) { EXPECT_EQ(m.int32(0x0E07).value_or(0) & 0x08, 0x08u); }},
        {"a meeting request keeps its class",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {text(0x001A, "IPM.Schedule.Meeting.Request")};
             w.AddMail(f, buildEml({"A", "a@example.com", "request", kDate, "x", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) { EXPECT_EQ(m.text(0x001A), "IPM.Schedule.Meeting.Request"); }},
        {"an appointment in a mail folder keeps its class",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {tagged(0x001A, 0x001E, "IPM.Appointment")};  // as an 8-bit store holds it
             w.AddMail(f, buildEml({"A", "a@example.com", "deleted appointment", kDate, "x", {}}), {}, {}, nullptr,
                       &s);
         },
         [](const ReadMessage& m) { EXPECT_EQ(m.text(0x001A), "IPM.Appointment"); }},
        {"the source's HTML body stands as its bytes, with the code pages it is in",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {tagged(0x1013, 0x0102, "<p>caf\xe9</p>"), int32(0x3FDE, 1252), int32(0x3FFD, 1252)};
             w.AddMail(f, buildEml({"A", "a@example.com", "html", kDate, "x", QStringLiteral("<p>caf\u00e9</p>")}), {},
                       {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.binary(0x1013), QByteArray("<p>caf\xe9</p>"));
             EXPECT_EQ(m.int32(0x3FDE), 1252u);
             EXPECT_EQ(m.int32(0x3FFD), 1252u);
         }},
        {"no code page or empty body where the source has none",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {text(0x0037, "bare")};
             w.AddMail(f, buildEml({"A", "a@example.com", "bare", kDate, "", {}}), {}, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_FALSE(m.has(0x3FFD));
             EXPECT_FALSE(m.has(0x1000)) << m.text(0x1000)->toStdString();
         }},
        {"the source's sender and the one sent for stand where no Exchange address was rewritten",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             s.properties = {text(0x0C1A, "Ann"), text(0x0C1E, "SMTP"), text(0x0C1F, "ann@example.com"),
                             tagged(0x0C19, 0x0102, QByteArray(20, '\x11')), text(0x0042, "Boss"),
                             text(0x0064, "SMTP"), text(0x0065, "boss@example.com"),
                             tagged(0x0041, 0x0102, QByteArray(20, '\x22'))};
             TPSTRecipients r;
             r.FSender = {"Ann", "ann@example.com", "SMTP"};
             r.FTo = recipientList({{"Nobody", "", ""}});
             s.recipients = {{int32(0x0C15, 1), text(0x3001, "Nobody"), text(0x3002, ""), text(0x3003, "")}};
             w.AddMail(f, buildEml({"Ann", "ann@example.com", "representing", kDate, "x", {}}), r, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             EXPECT_EQ(m.binary(0x0C19), QByteArray(20, '\x11'));
             EXPECT_EQ(m.text(0x0042), "Boss");
             EXPECT_EQ(m.text(0x0065), "boss@example.com");
             EXPECT_EQ(m.binary(0x0041), QByteArray(20, '\x22'));
             const auto rows = m.recipients();
             ASSERT_EQ(rows.size(), 1u);
             // No address type or SMTP address made up for an address the source has none for.
             EXPECT_EQ(rows[0].text(0x3002), "");
             EXPECT_FALSE(rows[0].has(0x39FE));
         }},
        {"an Exchange recipient is written with the SMTP address the source holds",
         [](TPSTImport& w, const rdo::Folder& f) {
             rdo::SourceItem s;
             TPSTRecipients r;
             r.FTo = recipientList({{"Tom", "tom@example.com", "SMTP"}});
             s.recipients = {{int32(0x0C15, 1), text(0x3001, "Tom"), text(0x3002, "EX"), text(0x3003, "/o=Org/cn=tom")}};
             w.AddMail(f, buildEml({"Ann", "ann@example.com", "exchange", kDate, "x", {}}), r, {}, nullptr, &s);
         },
         [](const ReadMessage& m) {
             const auto rows = m.recipients();
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].text(0x3002), "SMTP");
             EXPECT_EQ(rows[0].text(0x3003), "tom@example.com");
             EXPECT_EQ(rows[0].text(0x39FE), "tom@example.com");
         }},
        {"an attachment keeps the source's display name",
         [](TPSTImport& w, const rdo::Folder& f) {
             // The writer names an attached mail by its subject.
             AttachmentList attaches;
             auto inner = std::make_shared<IPSTAttach::Embedded>();
             inner->lines = buildEml({"In", "in@example.com", "Inner", kDate, "inner", {}});
             inner->displayName = QStringLiteral("Inner");
             attaches.list.append(std::make_shared<MailAttachment>(inner));
             rdo::SourceItem s;
             s.attachments.push_back({{text(0x3001, "Inner (2 KB)")}, std::make_shared<rdo::SourceItem>()});
             w.AddMail(f, buildEml({"A", "a@example.com", "named", kDate, "x", {}}), {}, {}, &attaches, &s);
         },
         [](const ReadMessage& m) {
             const auto a = m.attachments();
             ASSERT_EQ(a.size(), 1u);
             EXPECT_EQ(a[0].text(0x3001), "Inner (2 KB)");
         }},
        {"an unreadable attachment is left out, the rest written",
         [](TPSTImport& w, const rdo::Folder& f) {
             AttachmentList attaches;
             attaches.list.append(std::make_shared<BufferAttachment>("one.txt", "1"));
             attaches.list.append(std::make_shared<UnreadableAttachment>());
             attaches.list.append(std::make_shared<BufferAttachment>("three.txt", "3"));
             rdo::SourceItem s;
             for (const char* type : {"text/one", "x/damaged", "text/three"})
                 s.attachments.push_back({{text(0x370E, QString::fromLatin1(type))}, nullptr});
             w.AddMail(f, buildEml({"A", "a@example.com", "damaged", kDate, "x", {}}), {}, {}, &attaches, &s);
         },
         [](const ReadMessage& m) {
             const auto a = m.attachments();
             ASSERT_EQ(a.size(), 2u);
             EXPECT_EQ(a[0].text(0x3707), "one.txt");
             EXPECT_EQ(a[0].text(0x370E), "text/one");
             EXPECT_EQ(a[1].text(0x3707), "three.txt");
             EXPECT_EQ(a[1].text(0x370E), "text/three");
         }},
    };
}

TEST(CarryOverFaults, EachFaultOfTheRoadIsMended)
{
    testing_support::TempDir dir;
    const auto file = dir / "faults.pst";
    const std::vector<FaultCase> cases = faultCases();
    {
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
        s.properties = {text(0x001A, "IPM.DistList"), int32(0x0E07, 0x09)};
        writer.AddContact(nullptr, "DisplayName=Team\r\nAvatar=anBlZw==\r\n", &attaches, &s);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const auto messages = PstReadback(file).messages({kTop, "Contacts"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text(0x001A), "IPM.DistList");
    EXPECT_EQ(messages[0].int32(0x0E07).value_or(0) & 0x08, 0u);
    const auto a = messages[0].attachments();
    ASSERT_EQ(a.size(), 2u);  // the photo and the file
    EXPECT_EQ(a[0].text(0x3707), "ContactPicture.jpg");
    EXPECT_EQ(a[1].text(0x3707), "card.pdf");
    EXPECT_TRUE(a[1].data() == patternBytes(500, 3));
}

// The contact text carries the picture too; the source's own attachment
// must not be replaced by one the writer makes of it.
TEST(CarryOverFaults, AContactsOwnPictureArrivesAsTheSourceHoldsIt)
{
    testing_support::TempDir dir;
    const auto file = dir / "contact.pst";
    const QByteArray picture = patternBytes(700, 5);
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        AttachmentList attaches;
        attaches.list.append(std::make_shared<BufferAttachment>("ann.jpg", picture));
        rdo::SourceItem s;
        s.properties = {text(0x001A, "IPM.Contact")};
        rdo::SourceAttachment photo;
        photo.properties = {text(0x3707, "ann.jpg"), text(0x3001, "Ann's photo"),
                            tagged(0x7FFF, 0x000B, QByteArray(1, '\x01'))};
        s.attachments.push_back(photo);
        writer.AddContact(nullptr, "DisplayName=Ann\r\nAvatar=" + QString::fromLatin1(picture.toBase64()) + "\r\n",
                          &attaches, &s);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const auto messages = PstReadback(file).messages({kTop, "Contacts"});
    ASSERT_EQ(messages.size(), 1u);
    const auto a = messages[0].attachments();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].text(0x3707), "ann.jpg");
    EXPECT_EQ(a[0].text(0x3001), "Ann's photo");
    EXPECT_EQ(a[0].boolean(0x7FFF), true);
    EXPECT_TRUE(a[0].data() == picture);
}

TEST(CarryOverFaults, TheStoreIsNamedAsTheDestination)
{
    testing_support::TempDir dir;
    const auto file = dir / "Mailbox Copy.pst";
    {
        TPSTImport writer(QString::fromStdString(file.string()));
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
        writer.NameNewStore(QStringLiteral("ann@example.com"));
        writer.AddMail(writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note"),
                       buildEml({"A", "a@example.com", "one", kDate, "x", {}}), {}, {}, nullptr, nullptr);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    EXPECT_EQ(PstReadback(file).storeDisplayName(), "ann@example.com");
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        writer.NameNewStore(QStringLiteral("bob@example.com"));
        writer.Close();
    }
    EXPECT_EQ(PstReadback(file).storeDisplayName(), "ann@example.com");
    EXPECT_EQ(PstReadback(file).messages({kTop, "Inbox"}).size(), 1u);
}

}  // namespace
