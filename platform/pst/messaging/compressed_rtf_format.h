#pragma once
// The on-disk constants of compressed RTF ([MS-OXRTFCP] 2.1.3.1), shared by
// the compressor and the tests' reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pst::messaging::rtf {

constexpr std::uint32_t kCompressed = 0x75465A4C;    // COMPTYPE "LZFu"
constexpr std::uint32_t kUncompressed = 0x414C454D;  // COMPTYPE "MELA"
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kDictionarySize = 4096;
constexpr std::size_t kMinMatch = 2;
constexpr std::size_t kMaxMatch = 17;

// The dictionary's initial content ([MS-OXRTFCP] 2.1.2.1).
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);

using Dictionary = std::array<std::uint8_t, kDictionarySize>;

inline Dictionary initialDictionary()
{
    Dictionary dict{};
    std::memcpy(dict.data(), kInitialDictionary.data(), kInitialDictionary.size());
    return dict;
}

}  // namespace pst::messaging::rtf
