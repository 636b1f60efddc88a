#pragma once
// HEADER and ROOT (MS-PST 2.2.2.6, 2.2.2.5): the fixed record at offset 0 that
// holds the B-tree roots, the allocation totals and the id counters.
//
// Unicode and ANSI headers are read; only Unicode ones are written. The raw
// bytes are kept so that fields this store does not own (dwReserved1/2 and
// the other reserved bytes, where Outlook keeps data of its own) are written
// back as they were read.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/block_ref.h"
#include "platform/pst/ndb/ndb_format.h"
#include "platform/pst/ndb/node_id.h"

#include <array>

namespace pst::ndb {

class File;

struct Root {
    std::uint64_t fileEof = 0;   // ibFileEof
    std::uint64_t amapLast = 0;  // ibAMapLast
    std::uint64_t amapFree = 0;  // cbAMapFree
    std::uint64_t pmapFree = 0;  // cbPMapFree
    BlockRef nbt;                // BREFNBT
    BlockRef bbt;                // BREFBBT
    std::uint8_t amapValid = 0;  // fAMapValid
    friend bool operator==(const Root&, const Root&) = default;
};

struct Header {
    Format format = Format::Unicode;
    std::uint16_t version = kVersionUnicode;                   // wVer
    std::uint16_t clientVersion = kClientVersion;              // wVerClient
    std::uint64_t nextPageBid = 0;                             // bidNextP
    std::uint64_t nextBlockBid = 0;                            // bidNextB
    std::uint32_t unique = 0;                                  // dwUnique
    std::array<std::uint32_t, kNodeTypeCount> nidHighWater{};  // rgnid
    Root root;
    CryptMethod crypt = CryptMethod::Permute;  // bCryptMethod
    bool partialCrcValid = true;               // dwCRCPartial matched when decoded
    bool fullCrcValid = true;                  // dwCRCFull matched (Unicode only)
    Bytes raw;                                 // as read, or empty for a new header

    std::size_t size() const { return format == Format::Unicode ? kUnicodeHeaderSize : kAnsiHeaderSize; }

    // Throws pst::Error (Corrupt) on a wrong magic or a short buffer and
    // (Unsupported) on a version this store does not read (OST files among them).
    // CRC mismatches are reported in the two flags, not thrown.
    static Header decode(ByteSpan bytes);
    // The header of `file`, checked: decode()'s errors, a CRC that does not
    // match, and a file shorter than ibFileEof all throw pst::Error (Corrupt).
    static Header read(const File& file);
    // The Unicode header with both CRCs; throws Unsupported for ANSI.
    Bytes encode() const;
    // The header of a new empty Unicode file, as Outlook writes it.
    static Header newUnicode();
};

// The byte ranges the two header CRCs cover (MS-PST 2.2.2.6).
inline constexpr std::size_t kHeaderCrcStart = 8;
inline constexpr std::size_t kHeaderPartialCrcLength = 471;
inline constexpr std::size_t kHeaderFullCrcLength = 516;

}  // namespace pst::ndb
