/*
 * Runs the built ostlist on a missing file and on one filled with 4096 x characters, expecting
 * status 1 and output that names both the trouble and the file.
 */
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

using testing_support::builtProgram;
using testing_support::runProgram;
using testing_support::TempDir;

TEST(Ostlist, FileThatCannotBeOpenedFailsWithMessage)
{
    TempDir tmp;
    {
        // The inner scope closes the stream, so the bytes are written out before ostlist reads
        // them.
        std::ofstream garbage(tmp / "garbage.ost", std::ios::binary);
        garbage << std::string(4096, 'x');
    }
    const std::pair<std::string, std::string> cases[] = {
        {(tmp / "missing.ost").string(), "No such file"},
        {(tmp / "garbage.ost").string(), "cannot open"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        std::string out;
        EXPECT_EQ(runProgram({builtProgram("ostlist").string(), file}, &out), 1);
        EXPECT_NE(out.find(message), std::string::npos) << out;
        EXPECT_NE(out.find(file), std::string::npos) << out;
    }
}
