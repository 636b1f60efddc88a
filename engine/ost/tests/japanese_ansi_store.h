#pragma once
// The ANSI sample store made Japanese: its mail's subject and conversation
// topic carry Shift-JIS bytes, patched in the permute-encoded bytes (the
// property context blocks carry no CRC check that libpff enforces). Only the
// data tests link the store's own encoding, so all of it is here.

#include "platform/pst/ndb/encoding.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ost_test {

enum class JapaneseDeclaration {
    CodePage932,   // PidTagMessageCodepage 932
    CodePage1252,  // the sample's own PidTagMessageCodepage 1252
    // As an Outlook 97-2002 in Japanese writes it: no message code page, the
    // locale 1041 and the Internet code page ISO-2022-JP; the folder's name
    // is Shift-JIS too.
    LocaleOnly,
};

// The subject of the mail as the patched bytes hold it, and its folder's
// name in the LocaleOnly store.
inline const std::string kJapaneseSubjectBytes = "Here is a \x93\xFA\x96\x7B\x8C\xEA message";
inline const std::string kJapaneseFolderBytes =
    "\x93\xFA\x96\x7B\x8C\xEA"
    "2";

namespace japanese_detail {

inline std::string encoded(std::string plain)
{
    pst::ndb::encodeData(pst::ndb::CryptMethod::Permute, 0,
                         std::as_writable_bytes(std::span<char>(plain.data(), plain.size())));
    return plain;
}

// Replaces every occurrence of `from` by `to` (same length); the count of replacements.
inline int replaceAll(std::string& data, const std::string& from, const std::string& to)
{
    int count = 0;
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + from.size())) {
        data.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

// A property context row: id, type, 32-bit value.
inline std::string row(std::uint16_t id, std::uint32_t value)
{
    std::string bytes(8, '\0');
    bytes[0] = char(id & 0xFF);
    bytes[1] = char(id >> 8);
    bytes[2] = 0x03;
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline void replaceRow(std::string& data, std::uint16_t id, std::uint32_t from, std::uint16_t toId, std::uint32_t to)
{
    EXPECT_GT(replaceAll(data, encoded(row(id, from)), encoded(row(toId, to))), 0)
        << "no row 0x" << std::hex << id << " = " << std::dec << from;
}

constexpr std::uint16_t kMessageCodepage = 0x3FFD;
constexpr std::uint16_t kLocaleId = 0x3FF1;
constexpr std::uint16_t kInternetCodepage = 0x3FDE;
// An id no reader looks at, in the same place of the sorted rows.
constexpr std::uint16_t kUnusedId = 0x3FFC;

}  // namespace japanese_detail

inline std::filesystem::path japaneseAnsiStore(const testing_support::TempDir& tmp, JapaneseDeclaration declaration)
{
    using namespace japanese_detail;
    const std::filesystem::path source = testing_support::requireSharedFile("pstsdk_sample2_ansi.pst");
    if (source.empty())
        return {};
    std::ifstream in(source, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GT(replaceAll(data, encoded("Here is a sample message"), encoded(kJapaneseSubjectBytes)), 0);
    switch (declaration) {
    case JapaneseDeclaration::CodePage932:
        replaceRow(data, kMessageCodepage, 1252, kMessageCodepage, 932);
        break;
    case JapaneseDeclaration::CodePage1252:
        break;
    case JapaneseDeclaration::LocaleOnly:
        replaceRow(data, kMessageCodepage, 1252, kUnusedId, 1252);
        replaceRow(data, kLocaleId, 1033, kLocaleId, 1041);
        replaceRow(data, kInternetCodepage, 20127, kInternetCodepage, 50220);
        EXPECT_GT(replaceAll(data, encoded("Sample2"), encoded(kJapaneseFolderBytes)), 0);
        break;
    }
    const std::filesystem::path copy = tmp / "ja_ansi.pst";
    std::ofstream(copy, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return copy;
}

}  // namespace ost_test
