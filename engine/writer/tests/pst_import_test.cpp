/*
 * Writes a mail, a contact and an appointment into a new PST and has three command-line readers
 * judge it: pstcheck in strict mode, readpst and pffexport, each of which must exit with 0. The
 * text files and folders that pffexport leaves are then searched for the values put in. A second
 * test makes the writer's constructor fail through the TARVEL_MAPI_BITS environment variable and
 * checks the error code and that no file is left.
 */
#include "engine/mail/eml_builder.h"
#include "engine/writer/contact_text.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/writer_fakes.h"
#include "platform/rdo/ole_error.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace engine;
using testing_support::TempDir;
using writer_test::AttachmentList;
using writer_test::BufferAttachment;
using writer_test::ListRecipients;
namespace fs = std::filesystem;

TEST(PSTImport, WritesMailsContactsAndAppointmentsThatTheReadersAccept)
{
    TempDir dir;
    const QString path = QString::fromStdString((dir / "out.pst").string());
    {
        TPSTImport writer(path);
        const rdo::Folder inbox = writer.AddFolder(writer.GetRoot(), "Inbox\\\\Sub\\", "IPF.Note");
        // An empty path means the parent itself, not a new folder.
        EXPECT_EQ(writer.AddFolder(writer.GetRoot(), "", "IPF.Note"), writer.GetRoot());
        EmlContent eml;
        eml.senderName = "Ann Example";
        eml.senderAddress = "ann@example.com";
        eml.subject = QString::fromUtf8("Grüße");
        eml.date = QDateTime(QDate(2020, 5, 1), QTime(10, 0), Qt::UTC);
        eml.textBody = "plain text";
        eml.htmlBody = "<p>html</p>";
        TPSTRecipients recipients;
        recipients.FTo = std::make_shared<ListRecipients>(QList<TPSTRecipient>{{"Bob", "bob@example.com", "SMTP"}});
        recipients.FCC = std::make_shared<ListRecipients>(
            QList<TPSTRecipient>{{"Carol", "carol@example.com", "SMTP"}, {"Dave", "/o=Org/cn=dave", "EX"}});
        TPSTFields fields;
        fields.Add("RTF", "{\\rtf1\\ansi hello}");
        fields.Add("read", true);
        AttachmentList attaches;
        attaches.list.append(std::make_shared<BufferAttachment>("big.bin", QByteArray(65537, 'z')));
        attaches.list.append(std::make_shared<BufferAttachment>("empty.txt", QByteArray()));
        writer.AddMail(inbox, buildEml(eml), recipients, fields, &attaches, nullptr);

        // Answers with the field's key plus " value", except for the birthday, which stays null,
        // and the avatar, which is bytes.
        const QStringList contact = ContactToStrings([](TPSTContactField f) -> QVariant {
            if (f == TPSTContactField::pcfBirthday)
                return QVariant();
            if (f == TPSTContactField::pcfAvatar)
                return QByteArray("jpeg");
            return contactFieldKey(f) + " value";
        });
        // With no folder given, the contact and the appointment below go to Contacts and Calendar,
        // which the last two checks look for.
        writer.AddContact(nullptr, contact.join("\r\n"), nullptr, nullptr);
        TPSTFields appointment;
        appointment.Add("subject", "Meeting");
        appointment.Add("start", QDateTime(QDate(2021, 1, 2), QTime(9, 0), Qt::UTC));
        appointment.Add("end", QDateTime(QDate(2021, 1, 2), QTime(10, 0), Qt::UTC));
        appointment.Add("location", "Room 1");
        writer.AddAppointment(nullptr, appointment, TPSTRecipients{}, nullptr, nullptr);
        writer.Close();
    }
    std::string output;
    const std::string file = (dir / "out.pst").string();
    EXPECT_EQ(
        testing_support::runProgram({testing_support::builtProgram("pstcheck").string(), "--strict", file}, &output), 0)
        << output;
    // The directory has to be there before readpst is told to write into it.
    fs::create_directories(dir / "readpst");
    EXPECT_EQ(testing_support::runProgram({"readpst", "-o", (dir / "readpst").string(), "-te", file}, &output), 0)
        << output;
    // pffexport adds .export to the -t name, which is why the checks look under x.export.
    EXPECT_EQ(
        testing_support::runProgram({"pffexport", "-q", "-m", "items", "-t", (dir / "x").string(), file}, &output), 0)
        << output;
    const fs::path mail = dir / "x.export" / "Top of Outlook data file" / "Inbox" / "Sub" / "Message00001";
    // The tabs are those pffexport puts between label and value, so the match depends on its
    // layout.
    EXPECT_NE(testing_support::readFileBytes(mail / "OutlookHeaders.txt").find("Subject:\t\t\t\tGrüße"),
              std::string::npos)
        << testing_support::readFileBytes(mail / "OutlookHeaders.txt");
    const std::string recipientsText = testing_support::readFileBytes(mail / "Recipients.txt");
    EXPECT_NE(recipientsText.find("bob@example.com"), std::string::npos) << recipientsText;
    EXPECT_NE(recipientsText.find("Carol"), std::string::npos) << recipientsText;
    EXPECT_NE(recipientsText.find("Dave"), std::string::npos) << recipientsText;
    EXPECT_EQ(fs::file_size(mail / "Attachments" / "1_big.bin"), 65537u);
    EXPECT_TRUE(fs::exists(dir / "x.export" / "Top of Outlook data file" / "Contacts"));
    EXPECT_TRUE(fs::exists(dir / "x.export" / "Top of Outlook data file" / "Calendar"));
}

TEST(PSTImport, BitnessMismatchAndMissingMapiCarryTheirCodes)
{
    TempDir dir;
    const QString path = QString::fromStdString((dir / "never.pst").string());
    struct Case {
        const char* bits;
        std::uint32_t code;
    } cases[] = {{"32", rdo::CO_E_WRONGOSFORAPP}, {"0", rdo::MAPI_E_NOT_FOUND}};
    // A constructor that does not throw reaches ADD_FAILURE. The variable belongs to the whole
    // process, so it is removed in each round; left set, it would make later writers in this
    // process fail too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        setenv("TARVEL_MAPI_BITS", c.bits, 1);
        try {
            TPSTImport writer(path);
            ADD_FAILURE() << "no error";
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
        }
        unsetenv("TARVEL_MAPI_BITS");
        EXPECT_FALSE(fs::exists(dir / "never.pst"));
    }
}
