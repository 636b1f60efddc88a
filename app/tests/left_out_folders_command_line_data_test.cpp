// A command-line run names the folders it leaves out by design, each with its
// item count, as notes: the exit status stays the one of a clean run.
#include "testing/test_data.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(LeftOutFoldersCommandLine, AreNamedAsNotesAndChangeNoStatus)
{
    const fs::path source = testing_support::requireSharedFile("aranetic_unsent_email.pst");
    ASSERT_FALSE(source.empty());
    testing_support::TempDir dir;
    std::string output;
    const int status = testing_support::runProgram(
        {testing_support::builtProgram("tarvel").string(), source.string(), (dir / "out.pst").string()}, &output);
    EXPECT_EQ(status, 0) << output;
    const QString text = QString::fromStdString(output);
    for (const char* line : {"tarvel: note: Tasks: 0 items not converted: task folders are not taken\n",
                             "tarvel: note: Notes: 0 items not converted: note folders are not taken\n",
                             "tarvel: note: Journal: 0 items not converted: journal folders are not taken\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "in:\n" << output;
    EXPECT_FALSE(text.contains(QStringLiteral("warning: Tasks"))) << output;
}
