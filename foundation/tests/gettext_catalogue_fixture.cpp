/*
 * Writes entries as a .po text file next to the wanted catalogue, lets msgfmt compile it in the
 * given byte order and removes the text again.
 */
#include "foundation/tests/gettext_catalogue_fixture.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace foundation_test {

void writeCatalogue(const std::filesystem::path& file, const std::vector<PoEntry>& entries, const std::string& charset,
                    const std::string& endianness, const std::string& extraPo)
{
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path po = file.string() + ".po";
    {
        // The inner scope closes the stream, so the text is on disk before msgfmt reads it.
        std::ofstream out(po, std::ios::binary);
        out << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" << charset << "\\n\"\n\n";
        // Strings go in as they are, so quotes and backslashes must come already escaped.
        for (const PoEntry& e : entries)
            out << "msgid \"" << e.msgid << "\"\nmsgstr \"" << e.msgstr << "\"\n\n";
        out << extraPo;
    }
    std::string output;
    const int status = testing_support::runProgram(
        {"msgfmt", "--endianness=" + endianness, "-o", file.string(), po.string()}, &output);
    ASSERT_EQ(status, 0) << "msgfmt failed: " << output;
    std::filesystem::remove(po);
}

}  // namespace foundation_test
