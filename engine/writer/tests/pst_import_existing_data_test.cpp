// Writing into a PST that Outlook made: its own folders are the ones written
// into, and the file stays readable.

#include "engine/mail/eml_builder.h"
#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace writer_test;
namespace fs = std::filesystem;

// An Outlook-made store: its own Inbox is the one written into.
TEST(PSTImportExisting, AnOutlookInboxIsReused)
{
    const fs::path source = testing_support::requireSharedFile("aranetic_multiple_to_cc.pst");
    ASSERT_FALSE(source.empty());
    testing_support::TempDir dir;
    const fs::path file = dir / "outlook.pst";
    fs::copy_file(source, file);
    const QStringList before = PstReadback(file).folderNames({kTop});
    ASSERT_TRUE(before.contains("Inbox")) << before.join(", ").toStdString();
    const std::size_t inboxBefore = PstReadback(file).messages({kTop, "Inbox"}).size();

    {
        TPSTImport writer(QString::fromStdString(file.string()));
        const rdo::Folder inbox = writer.AddFolder(writer.GetRoot(), "inbox", "IPF.Note");
        EmlContent eml;
        eml.senderAddress = "ann@example.com";
        eml.subject = "appended";
        eml.textBody = "x";
        writer.AddMail(inbox, buildEml(eml), TPSTRecipients{}, TPSTFields{}, nullptr, nullptr);
        writer.Close();
    }
    const PstReadback pst(file);
    EXPECT_EQ(pst.folderNames({kTop}), before);
    const auto inbox = pst.messages({kTop, "Inbox"});
    ASSERT_EQ(inbox.size(), inboxBefore + 1);
    EXPECT_EQ(inbox.back().text(0x0037), "appended");
    EXPECT_EQ(readerFailures(file, false), "");
}
