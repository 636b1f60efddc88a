// The OST model decodes its mails' bodies itself: whatever else ran before,
// Body() gives what the body reader and decoder give.

#include "engine/ost/mail_body_reader.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace body {
namespace {

struct DecoderCounts {
    int mails = 0;
    int html = 0;
    int extracted = 0;
};

// Compares each mail of a folder and then of its sub-folders. The expected body is read from the
// same libpff item the model holds, so a difference can only come from the path through the model.
void checkFolder(engine::TPSTFolder& folder, DecoderCounts& counts)
{
    static const QRegularExpression nonAscii(QStringLiteral("[^\\x00-\\x7f]"));
    const int items = folder.ItemCount();
    for (int i = 0; i < items; ++i) {
        auto* mail = dynamic_cast<engine::TPSTMailItem*>(folder.GetItem(i));
        // Contacts and other items that are not mails fail the cast and are left out of the
        // counts.
        if (!mail)
            continue;
        ++counts.mails;
        const engine::TMailBody& got = mail->Body();
        const TMailBody expected = engine::ReadMailBody(mail->item(), mail->Headers(), 1252);
        EXPECT_EQ(got.Text, expected.Text);
        EXPECT_EQ(got.HTML, expected.HTML);
        EXPECT_EQ(got.RTF, expected.RTF);
        EXPECT_FALSE(got.HTML.contains(nonAscii));
        counts.html += got.HTML.isEmpty() ? 0 : 1;
        // HTML that starts with this style block is counted as extracted; since it is not empty,
        // it is counted under `html` too.
        counts.extracted += got.HTML.startsWith(QLatin1String("<STYLE>")) ? 1 : 0;
    }
    const int folders = folder.FolderCount();
    for (int i = 0; i < folders; ++i)
        checkFolder(*folder.GetFolder(i), counts);
}

TEST(MailBodyDecoderData, ModelBodiesGoThroughTheDecoder)
{
    DecoderCounts counts;
    for (const char* name : {"tika_various_body_types.pst", "pst2john_2003_no_encryption.pst"}) {
        SCOPED_TRACE(name);
        const auto path = testing_support::requireSharedFile(name);
        ASSERT_FALSE(path.empty());
        engine::TPSTFile file(QString::fromStdString(path.string()));
        // The root is dereferenced below, so a null one has to end the test here.
        ASSERT_NE(file.Root(), nullptr);
        checkFolder(*file.Root(), counts);
    }
    // The minimums apply to both files together and show that the comparisons really ran.
    EXPECT_GT(counts.mails, 20);
    EXPECT_GT(counts.html, 20);
    EXPECT_GT(counts.extracted, 5);
}

}  // namespace
}  // namespace body
