// Bad input handed to TPSTImport: each bad item fails with a clear error of
// its own, nothing of it is written, the items before and after it are kept
// and the file stays one the readers accept.

#include "engine/mail/eml_builder.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "platform/rdo/ole_error.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace engine;
using namespace writer_test;
namespace fs = std::filesystem;

namespace {

// The subject is repeated in the body and is what the tests look for on reading back, so it should
// be different for each mail of a file.
QStringList mailLines(const QString& subject)
{
    EmlContent eml;
    eml.senderAddress = "ann@example.com";
    eml.subject = subject;
    eml.textBody = "body of " + subject;
    return buildEml(eml);
}

// A mail whose body parts are delimited by `delimiter` lines.
QStringList multipartMail(const QString& contentType, const QString& delimiter)
{
    // The delimiter is passed apart from the content type, so that a case can let the two
    // disagree. The last line is the closing form: "--x" gives "--x--".
    return {"Subject: multipart",
            "MIME-Version: 1.0",
            "Content-Type: " + contentType,
            "",
            delimiter,
            "Content-Type: text/plain",
            "",
            "the text",
            delimiter + "--"};
}

// Adds a mail whose first attachment is good and whose second is the given one. The failure thus
// comes when the mail already has a part that worked, and that part must not stay behind in the
// file either.
void addMailWithAttachment(TPSTImport& writer, const rdo::Folder& folder, std::shared_ptr<IPSTAttach> attachment)
{
    AttachmentList attaches;
    attaches.list.append(std::make_shared<BufferAttachment>("good.txt", "fine"));
    attaches.list.append(std::move(attachment));
    writer.AddMail(folder, mailLines("with a bad attachment"), TPSTRecipients{}, TPSTFields{}, &attaches, nullptr);
}

// One bad item: add must throw, and the error's text must contain the given part. It gets both
// folders, so that mails and contacts can share one list and one open writer.
struct BadCase {
    const char* name;
    const char* error;  // a part of the error's text
    std::function<void(TPSTImport&, const rdo::Folder& mails, const rdo::Folder& contacts)> add;
};

std::vector<BadCase> badCases()
{
    return {
        {"text that is no mail", "not an RFC 822 message",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             w.AddMail(mails, {}, TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
         }},
        {"header line without a colon", "not an RFC 822 message",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             // The first line has no colon, so it is no header field, although an empty line and a
             // body follow as in a proper mail.
             w.AddMail(mails, {"Subject broken", "", "body"}, TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
         }},
        {"multipart without boundary", "MIME structure is broken",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             w.AddMail(mails, multipartMail("multipart/mixed", "--x"), TPSTRecipients{}, TPSTFields{}, nullptr,
                       nullptr);
         }},
        {"multipart whose boundary never occurs", "MIME structure is broken",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             // The header declares the boundary "y" while the body is divided by "--x" lines, so
             // no part can be found. In the case before it the boundary is missing from the header
             // altogether.
             w.AddMail(mails, multipartMail("multipart/mixed; boundary=\"y\"", "--x"), TPSTRecipients{}, TPSTFields{},
                       nullptr, nullptr);
         }},
        {"nested multipart without parts", "MIME structure is broken",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             // The outer multipart is sound and its boundary "x" is found; the fault sits one
             // level down, in a multipart/alternative that declares no boundary. Its text would be
             // lost without notice if only the outer level were checked.
             w.AddMail(mails,
                       {"Subject: nested", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"x\"", "",
                        "--x", "Content-Type: multipart/alternative", "", "lost text", "--x--"},
                       TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
         }},
        {"birthday that is no number", "'12th of May' is not a valid integer value",
         [](TPSTImport& w, const rdo::Folder&, const rdo::Folder& contacts) {
             // The display name comes before the bad line and is valid by itself. The contact must
             // still not be written with just its name: the test expects this folder to be empty
             // at the end.
             w.AddContact(&contacts, "DisplayName=Bad Birthday\r\nBirthday=12th of May\r\n", nullptr, nullptr);
         }},
        {"birthday with a fraction", "'1.5' is not a valid integer value",
         [](TPSTImport& w, const rdo::Folder&, const rdo::Folder& contacts) {
             w.AddContact(&contacts, "DisplayName=Bad Birthday\r\nBirthday=1.5\r\n", nullptr, nullptr);
         }},
        {"picture that is no Base64", "not valid Base64",
         [](TPSTImport& w, const rdo::Folder&, const rdo::Folder& contacts) {
             w.AddContact(&contacts, "DisplayName=Bad Picture\r\nAvatar=***\r\n", nullptr, nullptr);
         }},
        {"attachment file that fails mid-read", "Reading the attachment \"broken.bin\" failed",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             // The device can live on the stack because an attachment's stream is read while its
             // mail is saved, so AddMail is done with it, by throwing, before the lambda ends.
             FailingDevice device(100000, 300000, false);
             addMailWithAttachment(w, mails, std::make_shared<DeviceAttachment>("broken.bin", &device));
         }},
        {"attachment pipe that fails mid-read", "Reading the attachment \"broken.bin\" failed",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             FailingDevice device(100000, 0, true);
             addMailWithAttachment(w, mails, std::make_shared<DeviceAttachment>("broken.bin", &device));
         }},
        {"attachment that fails at once", "Reading the attachment \"broken.bin\" failed",
         [](TPSTImport& w, const rdo::Folder& mails, const rdo::Folder&) {
             FailingDevice device(0, 0, true);
             addMailWithAttachment(w, mails, std::make_shared<DeviceAttachment>("broken.bin", &device));
         }},
    };
}

}  // namespace

// Runs the bad cases one after another through the same open writer, each between two good mails.
// A case that left the writer or the folder in a bad state would show in the mail after it, in the
// readers' check or in the list of subjects.
TEST(PSTImportBadInput, EachBadItemFailsAloneAndTheFileStaysWhole)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "bad.pst";
    QStringList expected;
    {
        // The block ends the writer's life before the file is read back; Close comes first, so
        // that an error in closing shows as an exception in the test.
        TPSTImport writer(QString::fromStdString(file.string()));
        const rdo::Folder mails = writer.AddFolder(writer.GetRoot(), "Mails", "IPF.Note");
        const rdo::Folder contacts = writer.AddFolder(writer.GetRoot(), "Bad contacts", "IPF.Contact");
        for (const BadCase& c : badCases()) {
            SCOPED_TRACE(c.name);
            const QString name = QString::fromLatin1(c.name);
            writer.AddMail(mails, mailLines("before " + name), TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
            try {
                c.add(writer, mails, contacts);
                // ADD_FAILURE records the failure without throwing, so the loop goes on and the
                // remaining cases still run.
                ADD_FAILURE() << "no error";
            } catch (const std::exception& e) {
                // The cases fail with different exception types, so the common base is caught and
                // the text alone tells whether the failure was the expected one.
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
            writer.AddMail(mails, mailLines("after " + name), TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
            expected << "before " + name << "after " + name;
        }
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const PstReadback pst(file);
    QStringList subjects;
    for (const ReadMessage& m : pst.messages({kTop, "Mails"}))
        subjects.append(m.text(0x0037).value_or("<no subject>"));
    // The whole lists are compared, in order. Eleven cases give 22 subjects; a remnant of a bad
    // mail adds one, a lost neighbour takes one away, and either breaks the match.
    EXPECT_EQ(subjects, expected);
    EXPECT_EQ(pst.messages({kTop, "Bad contacts"}).size(), 0u);
}

// Lines a contact's text may hold that name nothing: they are passed over
// and the rest of the contact is written.
TEST(PSTImportBadInput, ContactLinesThatNameNoFieldAreSkipped)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "contact.pst";
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        // Keys are not trimmed: " DisplayName" with its leading blank is an unknown key, so the
        // name comes from the later line. The null folder sends the contact to the default one,
        // read back below as "Contacts".
        writer.AddContact(nullptr,
                          "no separator at all\r\n"
                          "ShoeSize=44\r\n"
                          "=value without key\r\n"
                          " DisplayName=leading blank\r\n"
                          "DisplayName=Kept\r\n"
                          "CompanyName=Also kept\r\n",
                          nullptr, nullptr);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const auto contacts = PstReadback(file).messages({kTop, "Contacts"});
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].text(0x3001), "Kept");
    EXPECT_EQ(contacts[0].text(0x3A16), "Also kept");
}

// MIME that breaks a rule but still shows its parts is read as far as it goes.
TEST(PSTImportBadInput, AMultipartCutShortKeepsItsParts)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "cut.pst";
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        const rdo::Folder mails = writer.AddFolder(writer.GetRoot(), "Mails", "IPF.Note");
        // The closing "--x--" is missing, so the last part runs to the end of the text. The
        // attachment comes from the MIME itself, as no attachment list is passed.
        writer.AddMail(mails,
                       {"Subject: cut short", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"x\"", "",
                        "--x", "Content-Type: text/plain", "", "the text", "--x",
                        "Content-Type: application/octet-stream", "Content-Disposition: attachment; filename=a.bin",
                        "Content-Transfer-Encoding: base64", "", "AAEC"},
                       TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
        writer.Close();
    }
    EXPECT_EQ(readerFailures(file), "");
    const auto mails = PstReadback(file).messages({kTop, "Mails"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].plainBody(), "the text");
    const auto attachments = mails[0].attachments();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].text(0x3707), "a.bin");
    // The Base64 text "AAEC" decodes to the bytes 0, 1 and 2. The length is given because the data
    // starts with a zero, at which a plain C string would end.
    EXPECT_EQ(attachments[0].data(), QByteArray("\x00\x01\x02", 3));
}

// A destination that cannot be opened fails with its reason and is left as it was.
TEST(PSTImportBadInput, ADestinationThatIsNoStoreIsLeftUntouched)
{
    testing_support::TempDir dir;
    // A real store is made first, so that the cut cases below start with genuine PST content and
    // differ from a good file only in their length.
    const fs::path good = dir / "good.pst";
    {
        TPSTImport writer(QString::fromStdString(good.string()));
        writer.AddContact(nullptr, "DisplayName=x", nullptr, nullptr);
        writer.Close();
    }
    std::string whole;
    {
        std::ifstream in(good, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The empty file matters because the writer creates a store only where no file exists: one of
    // zero length counts as existing and must be refused, not filled.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"text file", "just some text\r\n"},
        {"empty file", ""},
        {"cut after the header", whole.substr(0, 4096)},
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "bad.pst";
        {
            // Each case overwrites the same file. The block closes the stream, which flushes it,
            // before the writer opens the path.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        try {
            // The constructor is what must throw. ~TPSTImport does not run for an object whose
            // constructor threw, so the refusal has to leave the file alone without help from
            // Close or the destructor.
            TPSTImport writer(QString::fromStdString(file.string()));
            ADD_FAILURE() << "opened";
        } catch (const EOleSysError& e) {
            EXPECT_NE(e.ErrorCode(), 0u);
            EXPECT_STRNE(e.what(), "");
        }
        std::ifstream in(file, std::ios::binary);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary content.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == c.content) << "the file was changed";
    }
    // A folder that does not exist: the error names the file, and nothing is made.
    const fs::path missing = dir / "no such folder" / "out.pst";
    try {
        TPSTImport writer(QString::fromStdString(missing.string()));
        ADD_FAILURE() << "opened";
    } catch (const EOleSysError& e) {
        EXPECT_NE(std::string(e.what()).find("out.pst"), std::string::npos) << e.what();
    }
    // The writer creates a missing file but not a missing folder.
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
}

// An attachment that would rather be left out than fail its mail (an OST
// attachment damaged part way): the mail is written with the others.
TEST(PSTImportBadInput, AnAttachmentThatBreaksOffIsLeftOutWhenItSaysSo)
{
    // Differs from the attachments of the bad cases in its LeaveOut, which returns true where the
    // interface's default returns false. The device stays owned by the test; the reasons are kept
    // so that the test can count the calls.
    class LeftOutAttachment final : public IPSTAttach {
    public:
        explicit LeftOutAttachment(QIODevice* device) : m_device(device) {}
        QString FileName() override { return "damaged.bin"; }
        QString ContentID() override { return {}; }
        QIODevice* Stream() override { return m_device; }
        bool LeaveOut(const QString& reason) override
        {
            reasons << reason;
            return true;
        }
        QStringList reasons;

    private:
        QIODevice* m_device;
    };
    testing_support::TempDir dir;
    const fs::path file = dir / "left-out.pst";
    const QByteArray large = patternBytes(50000, 7);
    // Built with the same arguments as the first failing device among the bad cases, where the
    // whole mail fails; here the attachment's answer alone changes the outcome.
    FailingDevice device(100000, 300000, false);
    // Held under its own type as well as in the list, since the reasons are not reachable through
    // IPSTAttach.
    auto damaged = std::make_shared<LeftOutAttachment>(&device);
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        const rdo::Folder mails = writer.AddFolder(writer.GetRoot(), "Mails", "IPF.Note");
        AttachmentList attaches;
        // The damaged attachment stands between two good ones: the first is already handled when
        // the stream breaks off, and the last shows that the writer goes on afterwards.
        attaches.list.append(std::make_shared<BufferAttachment>("first.bin", large));
        attaches.list.append(damaged);
        attaches.list.append(std::make_shared<BufferAttachment>("last.txt", "fine"));
        writer.AddMail(mails, mailLines("one attachment damaged"), TPSTRecipients{}, TPSTFields{}, &attaches, nullptr);
        writer.Close();
    }
    // The writer must ask exactly once, or a converter that reports from LeaveOut would report the
    // same loss twice.
    EXPECT_EQ(damaged->reasons.size(), 1);
    EXPECT_EQ(readerFailures(file), "");
    const PstReadback pst(file);
    const std::vector<ReadMessage> messages = pst.messages({kTop, "Mails"});
    ASSERT_EQ(messages.size(), 1u);
    const std::vector<ReadAttachment> attachments = messages[0].attachments();
    // Two attachments, not three: the part already read of the damaged one must leave no entry
    // behind, and the good ones keep their order and content.
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].text(0x3707), "first.bin");
    EXPECT_TRUE(attachments[0].data() == large);
    EXPECT_EQ(attachments[1].text(0x3707), "last.txt");
    EXPECT_EQ(attachments[1].data(), "fine");
}
