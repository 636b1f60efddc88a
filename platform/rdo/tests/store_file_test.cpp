// One writer per PST, and a new PST that never replaces a file that
// appeared under its name meanwhile.

#include "platform/rdo/ole_error.h"
#include "platform/rdo/session.h"
#include "platform/rdo/store_file.h"
#include "testing/test_data.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

void writeText(const fs::path& file, const char* text)
{
    std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(StoreLock, SecondWriterIsRefusedUntilTheFirstIsGone)
{
    testing_support::TempDir dir;
    const fs::path file = dir / "store.pst";
    {
        rdo::PstStore first(q(file));  // made here, and held
        try {
            rdo::PstStore second(q(file));
            ADD_FAILURE() << "a second writer opened the store";
        } catch (const EOleSysError& e) {
            EXPECT_NE(std::string(e.what()).find("is being written by another program"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        first.close();
    }
    EXPECT_NO_THROW(rdo::PstStore again(q(file)));
}

TEST(PlaceNewFile, NeverReplacesAFileThatAppeared)
{
    testing_support::TempDir dir;
    const fs::path made = dir / ".new.tmp";
    const fs::path target = dir / "out.pst";
    writeText(made, "new");
    writeText(target, "someone else's");
    try {
        rdo::placeNewFile(q(made), q(target));
        ADD_FAILURE() << "replaced";
    } catch (const EOleSysError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(readText(target), "someone else's");
    EXPECT_FALSE(fs::exists(made)) << "the unplaced file is removed";

    writeText(made, "new");
    fs::remove(target);
    rdo::placeNewFile(q(made), q(target));
    EXPECT_EQ(readText(target), "new");
    EXPECT_FALSE(fs::exists(made));
}
