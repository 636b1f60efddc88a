#pragma once
// On-disk constants of the node database (MS-PST 2.2.2): file versions, page
// and block geometry, page types and the layout of the allocation map sections.

#include <cstddef>
#include <cstdint>

namespace pst::ndb {

// The two file formats: 32-bit ids and offsets (ANSI) or 64-bit (Unicode).
enum class Format : std::uint8_t { Ansi, Unicode };

inline constexpr std::uint32_t kHeaderMagic = 0x4E444221;  // "!BDN"
inline constexpr std::uint16_t kClientMagicPst = 0x4D53;   // "SM"
inline constexpr std::uint16_t kVersionAnsiLow = 14;
inline constexpr std::uint16_t kVersionAnsiHigh = 15;
inline constexpr std::uint16_t kVersionUnicode = 23;
inline constexpr std::uint16_t kClientVersion = 19;  // wVerClient Outlook writes
inline constexpr std::uint8_t kSentinel = 0x80;
inline constexpr std::uint8_t kAMapValid = 2;  // VALID_AMAP2
inline constexpr std::size_t kUnicodeHeaderSize = 564;
inline constexpr std::size_t kAnsiHeaderSize = 512;

// bCryptMethod (MS-PST 2.2.2.6): how external data blocks are encoded.
enum class CryptMethod : std::uint8_t { None = 0, Permute = 1, Cyclic = 2 };

inline constexpr std::size_t kPageSize = 512;
inline constexpr std::size_t kBlockAlign = 64;
inline constexpr std::size_t kMaxBlockSize = 8192;

// ptype (MS-PST 2.2.2.7.1).
enum class PageType : std::uint8_t {
    Bbt = 0x80,
    Nbt = 0x81,
    FMap = 0x82,
    PMap = 0x83,
    AMap = 0x84,
    FPMap = 0x85,
    DList = 0x86,
};

// Sizes that depend on the format.
struct Geometry {
    std::size_t idSize;             // BID, IB and B-tree key: 4 or 8
    std::size_t blockRefSize;       // BREF
    std::size_t pageTrailerSize;    // PAGETRAILER
    std::size_t blockTrailerSize;   // BLOCKTRAILER
    std::size_t pageDataSize;       // page bytes before the trailer (and, for B-tree pages, their counts)
    std::size_t btEntriesSize;      // rgentries of a BTPAGE
    std::size_t btEntrySize;        // BTENTRY (index levels)
    std::size_t bbtEntrySize;       // BBTENTRY
    std::size_t nbtEntrySize;       // NBTENTRY
    std::size_t slEntrySize;        // SLENTRY
    std::size_t siEntrySize;        // SIENTRY
    std::size_t subnodeHeaderSize;  // SLBLOCK/SIBLOCK header before the entries

    std::size_t maxBlockData() const { return kMaxBlockSize - blockTrailerSize; }
    static const Geometry& of(Format f);
};

inline constexpr Geometry kUnicodeGeometry{8, 16, 16, 16, 496, 488, 24, 24, 32, 24, 16, 8};
inline constexpr Geometry kAnsiGeometry{4, 8, 12, 12, 500, 496, 12, 12, 16, 12, 8, 4};
inline const Geometry& Geometry::of(Format f)
{
    return f == Format::Unicode ? kUnicodeGeometry : kAnsiGeometry;
}

// Allocation map sections (MS-PST 2.2.2.7.2-2.2.2.7.5, 2.6.1): the first AMap
// page is at 0x4400 and each one maps the 253,952 bytes that follow it, one
// bit per 64 bytes, most significant bit first.
inline constexpr std::uint64_t kFirstAMapOffset = 0x4400;
inline constexpr std::uint64_t kDListOffset = 0x4200;
inline constexpr std::size_t kAMapBytes = 496;
inline constexpr std::uint64_t kSectionSize = kAMapBytes * 8 * kBlockAlign;  // 253,952
inline constexpr std::size_t kSlotsPerSection = kAMapBytes * 8;
inline constexpr std::size_t kHeaderFMapSections = 128;  // covered by rgbFM in the header
inline constexpr std::size_t kSectionsPerFMap = 496;
inline constexpr std::size_t kFirstFPMapSection = 8192;        // rgbFP covers the PMaps before it
inline constexpr std::size_t kSectionsPerFPMap = 496 * 8 * 8;  // 31,744

inline constexpr std::uint64_t sectionOffset(std::uint64_t section)
{
    return kFirstAMapOffset + section * kSectionSize;
}
inline constexpr bool sectionHasPMap(std::uint64_t s)
{
    return s % 8 == 0;
}
inline constexpr bool sectionHasFMap(std::uint64_t s)
{
    return s >= kHeaderFMapSections && (s - kHeaderFMapSections) % kSectionsPerFMap == 0;
}
inline constexpr bool sectionHasFPMap(std::uint64_t s)
{
    return s >= kFirstFPMapSection && (s - kFirstFPMapSection) % kSectionsPerFPMap == 0;
}
inline constexpr std::uint64_t kPMapOffsetInSection = 512;
inline constexpr std::uint64_t kFMapOffsetInSection = 1024;  // FMap and FPMap never share a section

// The size of a block holding `cb` bytes of data: data and trailer, 64-aligned.
inline constexpr std::size_t blockSize(std::size_t cb, std::size_t trailerSize)
{
    return (cb + trailerSize + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
}

// wSig of pages and blocks (MS-PST 5.5): both halves of ib xor bid, folded.
inline constexpr std::uint16_t computeSignature(std::uint64_t ib, std::uint64_t bid)
{
    std::uint64_t x = ib ^ bid;
    return static_cast<std::uint16_t>(((x >> 16) ^ x) & 0xFFFF);
}

// Block types of internal blocks (MS-PST 2.2.2.8.3.2, 2.2.2.8.3.3).
inline constexpr std::uint8_t kBlockTypeDataTree = 0x01;
inline constexpr std::uint8_t kBlockTypeSubnodeTree = 0x02;

// Deepest B-tree, data tree and subnode nesting this reader follows; real files
// stay far below, and the caps keep hostile files from recursing without end.
inline constexpr int kMaxBTreeDepth = 16;
inline constexpr int kMaxSubnodeNesting = 64;

}  // namespace pst::ndb
