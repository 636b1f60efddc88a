/*
 * Opens a missing path and a file of 8192 identical bytes as stores, and checks that each gives an
 * error root that is still usable as a folder: it has a name, no subfolders, no items and an empty
 * path.
 */
#include "engine/ost/pst_error.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

#include "engine/ost/tests/pff_export.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

TEST(PstFile, UnopenableFilesGiveAnErrorRoot)
{
    testing_support::TempDir tmp;
    const auto garbage = tmp / "garbage.ost";
    {
        // The inner block closes the stream, so the bytes are written out before the file is
        // opened as a store.
        std::ofstream out(garbage, std::ios::binary);
        out << std::string(8192, '\x5A');
    }
    struct Case {
        std::filesystem::path file;
        bool exists;
    } cases[] = {{tmp / "missing.ost", false}, {garbage, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        TPSTFile file(QString::fromStdString(c.file.string()));
        auto* root = dynamic_cast<TPSTErrorRootFolder*>(file.Root());
        // A root of another type also casts to null; the assertion ends the test before the
        // pointer is used.
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->Error().isEmpty());
        // An existing file that cannot be opened is, on the desktop, one that Outlook holds.
        EXPECT_EQ(root->Name(), c.exists ? QStringLiteral("Please, close Outlook to access mail") : root->Error());
        EXPECT_EQ(root->Kind(), TPSTFolderKind::fkError);
        EXPECT_EQ(root->FolderCount(), 0);
        EXPECT_EQ(root->ItemCount(), 0);
        EXPECT_THROW(root->GetItem(0), std::out_of_range);
        EXPECT_EQ(root->Path(), QString());
        EXPECT_EQ(file.Caption(), c.exists ? QStringLiteral("garbage") : QStringLiteral("missing"));
    }
}
