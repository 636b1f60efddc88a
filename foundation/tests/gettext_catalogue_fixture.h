#pragma once
// Builds small ".mo" catalogues for tests with gettext's msgfmt.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace foundation_test {

struct PoEntry {
    std::string msgid;
    std::string msgstr;
};

// Writes file (creating its folders) from the entries, in the given charset
// (the entries' bytes are written as they stand) and byte order ("little" or
// "big"). Fails the current test when msgfmt fails.
void writeCatalogue(const std::filesystem::path& file, const std::vector<PoEntry>& entries,
                    const std::string& charset = "UTF-8", const std::string& endianness = "little",
                    const std::string& extraPo = {});

}  // namespace foundation_test
