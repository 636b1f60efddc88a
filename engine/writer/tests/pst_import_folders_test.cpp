// Writing into a PST that already exists: its folders are found by name (in
// any letter case) and reused, never made a second time, and what the first
// run wrote stays.

#include "engine/mail/eml_builder.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace writer_test;
namespace fs = std::filesystem;

namespace {

void writeRun(const fs::path& file, const QString& inboxPath, const QString& subject)
{
    TPSTImport writer(QString::fromStdString(file.string()));
    const rdo::Folder sub = writer.AddFolder(writer.GetRoot(), inboxPath, "IPF.Note");
    EmlContent eml;
    eml.senderAddress = "ann@example.com";
    eml.subject = subject;
    eml.textBody = "x";
    writer.AddMail(sub, buildEml(eml), TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
    writer.AddContact(nullptr, "DisplayName=" + subject, nullptr, nullptr);
    TPSTFields fields;
    fields.Add("subject", subject);
    writer.AddAppointment(nullptr, fields, TPSTRecipients{}, nullptr, nullptr);
    // One level named like a path: a folder of its own, reused as well.
    const rdo::Folder level = writer.AddFolderLevel(writer.GetRoot(), "A\\B", "IPF.Note");
    writer.AddMail(level, buildEml(eml), TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
    writer.Close();
}

QStringList subjects(const PstReadback& pst, const QStringList& path)
{
    QStringList list;
    for (const ReadMessage& m : pst.messages(path))
        list.append(m.text(0x0037).value_or(QString()) + m.text(0x3001).value_or(QString()));
    return list;
}

}  // namespace

TEST(PSTImportExisting, ASecondRunReusesTheFoldersOfTheFirst)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "twice.pst";
    writeRun(file, "Inbox\\Sub", "first");
    writeRun(file, "INBOX\\\\sub\\", "second");

    const PstReadback pst(file);
    QStringList top = pst.folderNames({kTop});
    top.sort();
    EXPECT_EQ(top, QStringList({"A\\B", "Calendar", "Contacts", "Deleted Items", "Inbox"}));
    EXPECT_EQ(pst.folderNames({kTop, "Inbox"}), QStringList({"Sub"}));
    EXPECT_EQ(subjects(pst, {kTop, "Inbox", "Sub"}), QStringList({"first", "second"}));
    EXPECT_EQ(subjects(pst, {kTop, "Contacts"}), QStringList({"first", "second"}));
    EXPECT_EQ(subjects(pst, {kTop, "Calendar"}), QStringList({"first", "second"}));
    EXPECT_EQ(subjects(pst, {kTop, "A\\B"}), QStringList({"first", "second"}));
    EXPECT_EQ(readerFailures(file), "");
}

// A source's wastebasket, by its role: the store's own "Deleted Items" takes
// it under the source's name in a store the writer made, keeps its own name
// in one that existed, and no folder of the source's name is made beside it.
TEST(PSTImportExisting, TheWastebasketIsTheStoresOwnWhateverItIsCalled)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "wastebasket.pst";
    const QString portuguese = QStringLiteral("Itens Exclu\u00eddos");
    const QString french = QStringLiteral("\u00c9l\u00e9ments supprim\u00e9s");
    auto run = [&](const QString& name, const QString& subject) {
        TPSTImport writer(QString::fromStdString(file.string()));
        const rdo::Folder wastebasket = writer.AddRoleFolder(rdo::FolderRole::Wastebasket, writer.GetRoot(), name,
                                                             "IPF.Note");
        EmlContent eml;
        eml.senderAddress = "ann@example.com";
        eml.subject = subject;
        writer.AddMail(wastebasket, buildEml(eml), TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
        writer.Close();
    };
    run(portuguese, "new");
    {
        const PstReadback pst(file);
        EXPECT_EQ(pst.folderNames({kTop}), QStringList({portuguese}));
        EXPECT_EQ(subjects(pst, {kTop, portuguese}), QStringList({"new"}));
    }
    run(french, "existing");
    const PstReadback pst(file);
    EXPECT_EQ(pst.folderNames({kTop}), QStringList({portuguese}));
    EXPECT_EQ(subjects(pst, {kTop, portuguese}), QStringList({"new", "existing"}));
    EXPECT_EQ(readerFailures(file), "");
}
