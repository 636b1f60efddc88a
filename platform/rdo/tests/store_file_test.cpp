// One writer per PST, and a new PST that never replaces a file that
// appeared under its name meanwhile.

#include "platform/rdo/ole_error.h"
#include "platform/rdo/session.h"
#include "platform/rdo/store_file.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(StoreLock, SecondWriterIsRefusedUntilTheFirstIsGone)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "store.pst";
    {
        rdo::PstStore first(testing_support::qpath(file));  // made here, and held
        try {
            rdo::PstStore second(testing_support::qpath(file));
            ADD_FAILURE() << "a second writer opened the store";
        } catch (const EOleSysError& e) {
            EXPECT_NE(std::string(e.what()).find("is being written by another program"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        first.close();
    }
    EXPECT_NO_THROW(rdo::PstStore again(testing_support::qpath(file)));
}

// A new file is invisible until placed, never replaces a file that appeared
// under its name meanwhile, and leaves nothing behind when dropped unplaced.
TEST(NewFile, TakesItsNameOnlyWhenPlacedAndNeverOverAnother)
{
    testing_support::TempDir dir;
    const fs::path target = dir / "out.pst";
    auto write = [](const rdo::NewFile& file, const std::string& bytes) {
        QFile out(file.path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.path().toStdString();
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    auto entries = [&dir] { return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()); };
    {
        rdo::NewFile dropped(testing_support::qpath(target));
        write(dropped, "dropped");
    }
    EXPECT_EQ(entries(), 0) << "an unplaced file leaves nothing";

    rdo::NewFile late(testing_support::qpath(target));
    write(late, "new");
    EXPECT_EQ(entries(), 0) << "nothing shows before it is placed";
    testing_support::writeFileBytes(target, "someone else's");
    try {
        late.place();
        ADD_FAILURE() << "replaced";
    } catch (const EOleSysError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(testing_support::readFileBytes(target), "someone else's");

    fs::remove(target);
    rdo::NewFile placed(testing_support::qpath(target));
    write(placed, "new");
    placed.place();
    EXPECT_EQ(testing_support::readFileBytes(target), "new");
    EXPECT_EQ(entries(), 1);
}
