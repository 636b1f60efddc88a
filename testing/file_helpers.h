#pragma once
// Small file chores of tests: a path as a QString, writing a file with its
// folders, reading a whole file.

#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Creates the missing folders; the bytes are written as they are.
inline void writeFileBytes(const std::filesystem::path& p, const std::string& bytes)
{
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Empty when the file is missing.
inline std::string readFileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
