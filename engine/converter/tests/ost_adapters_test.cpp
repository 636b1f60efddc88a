/*
 * Checks that a TPSTAttach over unreadable content gives no stream and adds one warning to the
 * list it shares with the test, while a readable one delivers its bytes.
 */
#include "engine/converter/ost_adapters.h"

#include "engine/ost/attach_item.h"
#include "engine/ost/pst_error.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// An attachment whose data the file cannot deliver, as TPSTAttachItem reports one.
class DamagedAttach final : public TPSTMemoryAttachItem {
public:
    DamagedAttach() : TPSTMemoryAttachItem("report.pdf", {}, {}, {}) {}
    QIODevice& Content() override
    {
        // The test looks for the byte counts of this text in the warning, so the two change
        // together.
        throw EPSTError("Attachment report.pdf is damaged: 512 of 9000 bytes could be read");
    }
};

TEST(OstAdapters, ADamagedAttachmentGivesNoStreamAndAWarningNamingIt)
{
    auto warnings = std::make_shared<QStringList>();
    DamagedAttach damaged;
    TPSTAttach attach(damaged, warnings);
    EXPECT_EQ(attach.Stream(), nullptr);
    ASSERT_EQ(warnings->size(), 1);
    EXPECT_TRUE(warnings->at(0).contains(QLatin1String("\"report.pdf\""))) << warnings->at(0).toStdString();
    EXPECT_TRUE(warnings->at(0).contains(QLatin1String("512 of 9000 bytes"))) << warnings->at(0).toStdString();

    // Uses the same list, so a count still at 1 shows that a good read adds no warning.
    TPSTMemoryAttachItem whole("ok.txt", {}, {}, "fine");
    TPSTAttach readable(whole, warnings);
    ASSERT_NE(readable.Stream(), nullptr);
    EXPECT_EQ(readable.Stream()->readAll(), "fine");
    EXPECT_EQ(warnings->size(), 1);
}

}  // namespace
