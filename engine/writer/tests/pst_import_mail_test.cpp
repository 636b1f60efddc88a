// Mails written through TPSTImport and read back through libpff field by
// field: subject, sender, times, read state, the three bodies, recipients
// with their types and address forms, and attachment bytes.

#include "engine/mail/eml_builder.h"
#include "engine/ost/entry_readers.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace engine;
using namespace writer_test;

namespace {

// Keeps one table of mails as both input and expectation, with a folder in the PST for each mail.
// mailCases() feeds both sides: the suite setup writes its entries into the shared s_pst, and the
// parameterised test gets one entry and opens the finished file. Attachment bytes are not kept in
// the table but made again from size and seed, so the writing and the checking loop must count
// seeds alike. A mail attached to a mail does not fit the table and has its own test, with its own
// file.
struct AttachmentSpec {
    QString name;
    qsizetype size;
    QString contentId;
};

// Filled by position in mailCases(), so a new or moved field shifts the meaning of the
// initialisers there. The name must differ between cases: two mails in one folder would break the
// count of one that the test asserts.
struct MailCase {
    const char* name;  // also the folder the mail is written into
    EmlContent eml;
    QByteArray rtf;  // handed over as the bytes read
    QList<TPSTRecipient> to, cc, bcc;
    QList<AttachmentSpec> attachments;
    QDateTime received;  // invalid: no "received" field
    bool read = false;
};

const QDateTime kDate(QDate(2020, 5, 1), QTime(10, 0, 5), QTimeZone::utc());
// Goes in as Latin-1 bytes in the table and as a QString in the attached mail; both are expected
// back as the same bytes.
const QString kRtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0  world\\par}");

// Called when the file is written and again to make the test parameters, so it has to return the
// same list each time: a random or current value would make written and expected mail differ.
std::vector<MailCase> mailCases()
{
    const TPSTRecipient bob{"Bob", "bob@example.com", "SMTP"};
    std::vector<MailCase> cases;
    // clang-format off
    cases.push_back({"plain", {"Ann", "ann@example.com", "Plain", kDate, "Line one\r\nLine two", {}}, {}, {bob}, {}, {}, {}, {}});
    cases.push_back({"html", {"Ann", "ann@example.com", "Html", kDate, {}, "<html><body><p>Only <b>HTML</b></p></body></html>"},
                     {}, {bob}, {}, {}, {}, {}});
    cases.push_back({"both", {"Ann", "ann@example.com", "Both", kDate, "text part", "<p>html part</p>"},
                     {}, {bob}, {}, {}, {}, {}});
    cases.push_back({"rtf only", {"Ann", "ann@example.com", "Rtf", kDate, {}, {}}, kRtf.toLatin1(), {bob}, {}, {}, {}, {}});
    // 8-bit RTF text (Shift-JIS, and bytes that Windows-1252 and Latin-1 read
    // differently) is stored as it came, never decoded and encoded again.
    cases.push_back({"rtf with 8-bit bytes", {"Ann", "ann@example.com", "Rtf 8-bit", kDate, {}, {}},
                     QByteArray("{\\rtf1\\ansi\\ansicpg932 \x93\xFA\x96\x7B\x8C\xEA \x80\x9F\xFF\\par}"), {bob},
                     {}, {}, {}, {}});
    cases.push_back({"non-ascii",
                     {QString::fromUtf8("Jürgen Müller"), "jm@example.de", QString::fromUtf8("Grüße aus Köln – 東京 ✓"), kDate,
                      QString::fromUtf8("Tschüß, Zoë"), {}},
                     {},
                     {{QString::fromUtf8("Zoë Ærø"), "zoe@example.no", "SMTP"}},
                     {{QString::fromUtf8("Иван Петров"), "ivan@example.ru", "SMTP"}},
                     {}, {}, {}});
    // No To at all, so the rows start with Cc. The lower-case "smtp" must come back as given in
    // the address type, while 0x300B is expected in capitals.
    cases.push_back({"recipient types",
                     {"Ann", "ann@example.com", "Types", kDate, "x", {}},
                     {},
                     {},
                     {{"Carol", "carol@example.com", "SMTP"}, {"Dan", "dan@example.com", "smtp"}},
                     {{"Erin", "erin@example.com", "SMTP"}, {"Frank Exchange", "/o=Org/ou=Site/cn=Recipients/cn=frank", "EX"}},
                     {}, {}, {}});
    cases.push_back({"exchange to", {"Ann", "ann@example.com", "Ex", kDate, "x", {}}, {},
                     {{"Gina", "/o=Org/cn=gina", "ex"}}, {}, {}, {}, {}, {}});
    // 23:30 in Tokyo is 14:30 UTC on the same day; writing the local clock time as UTC would be
    // nine hours off.
    cases.push_back({"zoned date and reply prefix",
                     {"Ann", "ann@example.com", "RE: Zoned", QDateTime(QDate(2020, 7, 1), QTime(23, 30), QTimeZone("Asia/Tokyo")),
                      "x", {}},
                     {}, {bob}, {}, {}, {}, {}});
    cases.push_back({"long subject", {"Ann", "ann@example.com", QString(300, u'S') + "end", kDate, "x", {}}, {}, {bob}, {},
                     {}, {}, {}});
    // The received time lies on the day after the sent one, so mixing them up fails. The other
    // cases leave it out and expect the sent date in both.
    cases.push_back({"read and received", {"Ann", "ann@example.com", "Times", kDate, "x", {}}, {}, {bob}, {}, {}, {},
                     QDateTime(QDate(2020, 5, 2), QTime(8, 30, 0), QTimeZone::utc()), true});
    // Sizes with an edge: nothing, one byte more than 65536, and 10 MiB. Only the last entry has a
    // content id; the others must read back without one.
    cases.push_back({"attachments",
                     {"Ann", "ann@example.com", "Attachments", kDate, "see attached", {}},
                     {},
                     {bob},
                     {},
                     {},
                     {{"empty.txt", 0, {}},
                      {"odd.bin", 65537, {}},
                      {"big.bin", qsizetype{10} * 1024 * 1024, {}},
                      {QString::fromUtf8("Bild ü.png"), 300, "img1@example.com"}},
                     {},
                     false});
    // clang-format on
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MailCase; without it a failure would print the struct as raw bytes.
void PrintTo(const MailCase& c, std::ostream* os)
{
    *os << c.name;
}

class MailRoundTrip : public ::testing::TestWithParam<MailCase> {
public:
    // Runs once per suite, and GoogleTest counts the TEST_F and the TEST_P of this class as two
    // suites ("MailRoundTrip" and "Mails/MailRoundTrip"). In a full run the file is therefore
    // written, removed and written again, so s_pst has to allow reuse after remove().
    static void SetUpTestSuite()
    {
        s_pst.write("mails.pst", [](TPSTImport& writer) {
            for (const MailCase& c : mailCases()) {
                const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), QString::fromLatin1(c.name), "IPF.Note");
                TPSTRecipients recipients;
                recipients.FTo = recipientList(c.to);
                recipients.FCC = recipientList(c.cc);
                recipients.FBCC = recipientList(c.bcc);
                TPSTFields fields;
                // An absent field and an empty one are kept apart: RTF and received time are added
                // only when the case has them, the read flag in both states.
                if (!c.rtf.isEmpty())
                    fields.Add("RTF", c.rtf);
                if (c.received.isValid())
                    fields.Add("received", c.received);
                fields.Add("read", c.read);
                AttachmentList attaches;
                // Starts at 1 for each mail and counts empty attachments too: empty.txt takes 1,
                // odd.bin 2, big.bin 3. The reading loop repeats this count.
                std::uint32_t seed = 1;
                for (const AttachmentSpec& a : c.attachments)
                    attaches.list.append(
                        std::make_shared<BufferAttachment>(a.name, patternBytes(a.size, seed++), a.contentId));
                writer.AddMail(folder, buildEml(c.eml), recipients, fields, &attaches, nullptr);
            }
        });
    }
    static void TearDownTestSuite() { s_pst.remove(); }

protected:
    static inline SuitePst s_pst;
};

}  // namespace

// A TEST_F has no parameter, so GetParam() must not be called here; the check is on the whole
// file.
TEST_F(MailRoundTrip, TheFileHoldingEveryKindOfMailPassesTheReaders)
{
    EXPECT_EQ(readerFailures(s_pst.path()), "");
}

TEST_P(MailRoundTrip, ReadsBackFieldByField)
{
    const MailCase& c = GetParam();
    const PstReadback pst(s_pst.path());
    const auto messages = pst.messages({kTop, QString::fromLatin1(c.name)});
    ASSERT_EQ(messages.size(), 1u);
    const ReadMessage& m = messages.front();

    EXPECT_EQ(m.text(0x001A), "IPM.Note");
    EXPECT_EQ(subjectText(m.text(0x0037).value_or("<none>")), c.eml.subject);
    // An optional without a value is unequal to any string, so a missing property fails these
    // comparisons without a check of its own.
    EXPECT_EQ(m.text(0x0070), c.eml.subject);  // conversation topic
    EXPECT_EQ(m.text(0x0C1A), c.eml.senderName);
    EXPECT_EQ(m.text(0x0C1F), c.eml.senderAddress);
    EXPECT_EQ(m.text(0x0C1E), "SMTP");
    EXPECT_EQ(m.text(0x0042), c.eml.senderName);  // sent representing
    EXPECT_EQ(m.text(0x0065), c.eml.senderAddress);
    EXPECT_EQ(m.filetime(0x0039), fileTimeOf(c.eml.date));  // client submit time
    EXPECT_EQ(m.filetime(0x0E06), fileTimeOf(c.received.isValid() ? c.received : c.eml.date));
    // If the property is missing, all bits are set and the draft check below fails whatever the
    // case expects.
    const std::uint32_t flags = m.int32(0x0E07).value_or(0xFFFFFFFF);
    EXPECT_EQ(flags & 0x01, c.read ? 1u : 0u) << "read flag";
    EXPECT_EQ(flags & 0x08, 0u) << "a converted mail is sent, not a draft";
    EXPECT_EQ(flags & 0x10, c.attachments.isEmpty() ? 0u : 0x10u) << "has-attachment flag";

    // The message after << is built only on failure, that is when a body exists, so the optional
    // is not read while empty.
    if (c.eml.textBody.isEmpty())
        EXPECT_FALSE(m.plainBody()) << m.plainBody()->toStdString();
    else
        EXPECT_EQ(m.plainBody(), c.eml.textBody);
    if (c.eml.htmlBody.isEmpty())
        EXPECT_FALSE(m.htmlBody());
    else
        EXPECT_EQ(m.htmlBody(), c.eml.htmlBody.toUtf8());
    if (c.rtf.isEmpty())
        EXPECT_FALSE(m.rtfBody());
    else
        EXPECT_EQ(m.rtfBody(), c.rtf);

    // To, then Cc, then Bcc, each in its order.
    QList<TPSTRecipient> expected = c.to + c.cc + c.bcc;
    const auto rows = m.recipients();
    ASSERT_EQ(rows.size(), std::size_t(expected.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TPSTRecipient& r = expected[qsizetype(i)];
        SCOPED_TRACE(r.Name.toStdString());
        // The type follows from the position. With no To, two Cc and two Bcc, rows 0 and 1 are
        // below 0 + 2 and get 2, rows 2 and 3 get 3.
        const std::uint32_t type = i < std::size_t(c.to.size())                 ? 1
                                   : i < std::size_t(c.to.size() + c.cc.size()) ? 2
                                                                                : 3;
        EXPECT_EQ(rows[i].int32(0x0C15), type);
        EXPECT_EQ(rows[i].text(0x3001), r.Name);
        EXPECT_EQ(rows[i].text(0x3003), r.Address);
        // A missing entry id becomes an empty array and is caught by the length check, before the
        // slices below.
        const QByteArray entryId = rows[i].binary(0x0FFF).value_or(QByteArray());
        ASSERT_GE(entryId.size(), 24);
        EXPECT_EQ(entryId.left(4), QByteArray(4, '\0'));
        if (r.AddressType.compare("EX", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(rows[i].text(0x3002), "EX");
            // [MS-OXCDATA] 2.2.5.2: the address book provider and the DN, NUL-terminated.
            EXPECT_EQ(entryId.mid(4, 16).toHex(), "dca740c8c042101ab4b908002b2fe182");
            // The DN starts after 4 zero bytes, the 16-byte provider id and 8 more bytes: 4 + 16 +
            // 8 = 28.
            EXPECT_EQ(entryId.mid(28), r.Address.toLatin1() + '\0');
        } else {
            EXPECT_EQ(rows[i].text(0x3002), r.AddressType);
            // [MS-OXCDATA] 2.2.5.1: a one-off entry id.
            EXPECT_EQ(entryId.mid(4, 16).toHex(), "812b1fa4bea310199d6e00dd010f5402");
            EXPECT_EQ(rows[i].binary(0x300B), (r.AddressType + ':' + r.Address).toUpper().toLatin1() + '\0');
        }
    }

    const auto attachments = m.attachments();
    ASSERT_EQ(attachments.size(), std::size_t(c.attachments.size()));
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const AttachmentSpec& a = c.attachments[qsizetype(i)];
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(attachments[i].int32(0x3705), 1u);  // by value
        EXPECT_EQ(attachments[i].text(0x3707), a.name);
        if (a.contentId.isEmpty())
            EXPECT_FALSE(attachments[i].has(0x3712));
        else
            EXPECT_EQ(attachments[i].text(0x3712), a.contentId);
        const QByteArray data = attachments[i].data();
        EXPECT_EQ(data.size(), a.size);
        // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both arrays, up to 10
        // MiB each, on a mismatch.
        EXPECT_TRUE(data == patternBytes(a.size, seed++)) << "the bytes differ";
    }
}

// Test names may hold only letters, digits and underscores, so "rtf with 8-bit bytes" becomes
// rtf_with_8_bit_bytes. Case names that differ only in space and hyphen would collide.
INSTANTIATE_TEST_SUITE_P(Mails, MailRoundTrip, ::testing::ValuesIn(mailCases()),
                         [](const ::testing::TestParamInfo<MailCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

namespace {

// An attached mail, as the converter hands over one of an OST mail.
class MailAttachment final : public IPSTAttach {
public:
    explicit MailAttachment(std::shared_ptr<Embedded> mail) : m_mail(std::move(mail)) {}
    QString FileName() override { return {}; }
    QString ContentID() override { return {}; }
    // No stream and no name: the content is handed over by EmbeddedMessage() alone, and the shown
    // name comes from the mail's displayName.
    QIODevice* Stream() override { return nullptr; }
    std::shared_ptr<Embedded> EmbeddedMessage() override { return m_mail; }

private:
    std::shared_ptr<Embedded> m_mail;
};

}  // namespace

TEST(MailEmbedded, AnAttachedMailKeepsItsFieldsRecipientsAndAttachments)
{
    testing_support::TempDir dir;
    const std::filesystem::path file = dir / "embedded.pst";
    const QByteArray inner = patternBytes(70000, 9);
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
        auto mail = std::make_shared<IPSTAttach::Embedded>();
        mail->lines = buildEml(
            {"Inner Sender", "inner@example.com", QString::fromUtf8("Innen – ü"), kDate, "inner text", {}});
        mail->recipients.FTo = recipientList({{"Zed", "zed@example.com", "SMTP"}});
        mail->fields.Add("RTF", kRtf);
        auto innerAttaches = std::make_shared<AttachmentList>();
        innerAttaches->list.append(std::make_shared<BufferAttachment>("inner.bin", inner));
        mail->attaches = innerAttaches;
        mail->displayName = "Forwarded mail";
        AttachmentList attaches;
        attaches.list.append(std::make_shared<MailAttachment>(mail));
        writer.AddMail(folder, buildEml({"Ann", "ann@example.com", "Outer", kDate, "outer", {}}), TPSTRecipients{},
                       TPSTFields{}, &attaches, nullptr);
        // Close() and the end of the scope come before the file is read, so the readers see the
        // finished store.
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    // The PstReadback is gone after this line, but the messages share its open file and stay
    // readable.
    const auto messages = PstReadback(file).messages({kTop, "Inbox"});
    ASSERT_EQ(messages.size(), 1u);
    const auto attachments = messages[0].attachments();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].int32(0x3705), 5u);  // embedded message
    EXPECT_EQ(attachments[0].text(0x3001), "Forwarded mail");
    const auto embedded = attachments[0].embedded();
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->text(0x0037), QString::fromUtf8("Innen – ü"));
    EXPECT_EQ(embedded->text(0x0C1F), "inner@example.com");
    EXPECT_EQ(embedded->plainBody(), "inner text");
    EXPECT_EQ(embedded->rtfBody(), kRtf.toLatin1());
    const auto rows = embedded->recipients();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(0x3003), "zed@example.com");
    const auto innerAttachments = embedded->attachments();
    ASSERT_EQ(innerAttachments.size(), 1u);
    EXPECT_EQ(innerAttachments[0].text(0x3707), "inner.bin");
    EXPECT_TRUE(innerAttachments[0].data() == inner);
}
