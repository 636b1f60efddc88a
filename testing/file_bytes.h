#pragma once
// The bytes of files for tests: writing a file with its folders, reading a
// whole file, spoiling bytes at random.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testing_support {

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

// The bytes with `flips` of those in the first `span` changed at random.
inline std::string withBytesFlipped(std::string data, std::size_t span, int flips, std::mt19937& random)
{
    if (data.empty())
        return data;
    std::uniform_int_distribution<std::size_t> where(0, std::min(span, data.size()) - 1);
    for (int i = 0; i < flips; ++i)
        data[where(random)] ^= static_cast<char>(1 + random() % 255);
    return data;
}

}  // namespace testing_support
