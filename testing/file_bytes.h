#pragma once
// The bytes of files for tests: writing a file with its folders, reading a
// whole file, spoiling bytes at random.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

// `size` bytes of a fixed sequence from position `from` on: different in every
// data block of a store, so a block can be found in the file, and the same in
// every run.
inline std::vector<std::byte> patternBytes(std::size_t from, std::size_t size)
{
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t x = (from + i + 1) * 0x9E3779B97F4A7C15ull;
        bytes[i] = static_cast<std::byte>((x >> 29) ^ (x >> 47));
    }
    return bytes;
}

}  // namespace testing_support
