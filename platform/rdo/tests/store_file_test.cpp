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

// Both stores are opened in this one process, so the refusal has to hold between two objects and
// not just between two programs: a POSIX fcntl record lock, which belongs to the process as a
// whole, would let the second constructor through.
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
    // By now the first store is both closed and destroyed, so the same path must open again; the
    // refused attempt must not have left it locked either.
    EXPECT_NO_THROW(rdo::PstStore again(testing_support::qpath(file)));
}

TEST(PlaceNewFile, NeverReplacesAFileThatAppeared)
{
    testing_support::TempDir dir;
    const fs::path made = dir / ".new.tmp";
    const fs::path target = dir / "out.pst";
    testing_support::writeFileBytes(made, "new");
    testing_support::writeFileBytes(target, "someone else's");
    try {
        rdo::placeNewFile(testing_support::qpath(made), testing_support::qpath(target));
        ADD_FAILURE() << "replaced";
    } catch (const EOleSysError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(testing_support::readFileBytes(target), "someone else's");
    EXPECT_FALSE(fs::exists(made)) << "the unplaced file is removed";

    // The refused call took its source with it, so made is written afresh. With target gone the
    // name is free, and the same call must now succeed.
    testing_support::writeFileBytes(made, "new");
    fs::remove(target);
    rdo::placeNewFile(testing_support::qpath(made), testing_support::qpath(target));
    EXPECT_EQ(testing_support::readFileBytes(target), "new");
    EXPECT_FALSE(fs::exists(made));
}
