#pragma once
// PAGETRAILER (MS-PST 2.2.2.7.1): the last bytes of every 512-byte page, with
// its type, signature, CRC over the page data and BID.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/ndb_format.h"

namespace pst::ndb {

struct PageTrailer {
    std::uint8_t ptype = 0;
    std::uint8_t ptypeRepeat = 0;
    std::uint16_t signature = 0;  // wSig
    std::uint32_t crc = 0;        // dwCRC
    std::uint64_t bid = 0;

    // REQUIRES page.size() == kPageSize.
    static PageTrailer decodeFrom(ByteSpan page, Format format);
};

// Why a page does not pass: empty when it does. Checks ptype (both copies),
// the CRC and, for pages that carry one, the signature computed from `offset`.
std::string pageProblem(ByteSpan page, Format format, PageType expected, std::uint64_t offset);

// Whether pages of this type carry a signature: the maps have wSig 0.
constexpr bool pageHasSignature(PageType t)
{
    return t == PageType::Bbt || t == PageType::Nbt || t == PageType::DList;
}

// Writes the Unicode trailer into the last 16 bytes of `page` (kPageSize bytes,
// data already in place): type, signature from `offset` and `bid`, CRC.
void sealPage(std::span<std::byte> page, PageType type, std::uint64_t bid, std::uint64_t offset);

}  // namespace pst::ndb
