#pragma once
// On-disk constants of the lists, tables and properties layer ([MS-PST] 2.3),
// shared by its readers and builders.

#include "platform/pst/ndb/node_content.h"

#include <cstddef>
#include <cstdint>

namespace pst::ltp {

// HNHDR.bSig (MS-PST 2.3.1.2).
inline constexpr std::uint8_t kHeapSignature = 0xEC;

// HNHDR.bClientSig: what is built on the heap (MS-PST 2.3.1.2).
inline constexpr std::uint8_t kClientTable = 0x7C;       // bTypeTC
inline constexpr std::uint8_t kClientBTree = 0xB5;       // bTypeBTH
inline constexpr std::uint8_t kClientProperties = 0xBC;  // bTypePC

// A heap page is one data block of the node: 8,176 bytes at most in Unicode
// files, 8,180 in ANSI ones.
inline constexpr std::size_t kHeapPageSize = ndb::kMaxBlockData;
inline constexpr std::size_t kAnsiHeapPageSize = 8180;
// HNHDR (first page), HNPAGEHDR (most pages), HNBITMAPHDR (pages 8, 136, 264...).
inline constexpr std::size_t kHeapHeaderSize = 12;
inline constexpr std::size_t kPageHeaderSize = 2;
inline constexpr std::size_t kBitmapHeaderSize = 66;
inline constexpr std::size_t kFirstBitmapPage = 8;
inline constexpr std::size_t kBitmapPageInterval = 128;
// HNHDR holds the fill levels of pages 0-7, each HNBITMAPHDR those of the next 128.
inline constexpr std::size_t kHeaderFillLevels = 8;
// HNPAGEMAP: cAlloc, cFree, then cAlloc + 1 offsets.
inline constexpr std::size_t kPageMapHeaderSize = 4;
// The largest allocation a heap hands out (MS-PST 2.3.1.1); bigger values go
// into subnodes.
inline constexpr std::size_t kMaxHeapItem = 3580;
// The most heap pages a property context may take. libpff keeps eight blocks
// of a node's data in its cache and holds a pointer into the block with the
// PC's records while it reads the values from the others: with more pages
// the records are overwritten under it and the PC does not open (pffinfo on
// a name-to-id map of 8,000 names: "unable to read name to id map").
inline constexpr std::size_t kMaxPropertyContextPages = 8;
// HID (MS-PST 2.3.1.1): 5 type bits (0), 11 bits of 1-based index, 16 bits of page.
inline constexpr std::uint32_t kHidIndexShift = 5;
inline constexpr std::uint32_t kHidIndexMask = 0x7FF;
inline constexpr std::uint32_t kHidPageShift = 16;
inline constexpr std::size_t kMaxAllocationsPerPage = kHidIndexMask;

// BTHHEADER (MS-PST 2.3.2.1).
inline constexpr std::size_t kBTreeHeaderSize = 8;
inline constexpr std::size_t kBTreeIndexDataSize = 4;  // hidNextLevel
inline constexpr std::size_t kMaxBTreeLevels = 8;      // far beyond what 64K pages can hold

// Property context: PC BTH keys are property ids, records PROPTYPE + HNID (MS-PST 2.3.3.3).
inline constexpr std::size_t kPcKeySize = 2;
inline constexpr std::size_t kPcDataSize = 6;

// TCINFO (MS-PST 2.3.4.1) and TCOLDESC (2.3.4.2).
inline constexpr std::size_t kTableInfoSize = 22;
inline constexpr std::size_t kColumnDescriptorSize = 8;
inline constexpr std::size_t kTciFourByteEnd = 0;  // TCI_4b: end of 4- and 8-byte cells
inline constexpr std::size_t kTciTwoByteEnd = 1;   // TCI_2b
inline constexpr std::size_t kTciOneByteEnd = 2;   // TCI_1b
inline constexpr std::size_t kTciBitmapEnd = 3;    // TCI_bm: the row size
inline constexpr std::size_t kTciCount = 4;
// Row index: TCROWID (MS-PST 2.3.4.3); dwRowIndex is 2 bytes in ANSI files.
inline constexpr std::size_t kRowIdSize = 4;
inline constexpr std::size_t kRowIndexSize = 4;
inline constexpr std::size_t kAnsiRowIndexSize = 2;
// Outlook keeps the row id at offset 0, bit 0 and the row version at offset 4, bit 1.
inline constexpr std::uint16_t kRowIdOffset = 0;
inline constexpr std::uint16_t kRowVersionOffset = 4;

// Name-to-id map (MS-PST 2.4.7).
inline constexpr std::uint32_t kNameMapNid = 0x61;
inline constexpr std::uint32_t kNameMapBuckets = 251;
inline constexpr std::size_t kNameIdRecordSize = 8;  // NAMEID
inline constexpr std::size_t kGuidSize = 16;
inline constexpr std::uint16_t kGuidIndexNone = 0;
inline constexpr std::uint16_t kGuidIndexMapi = 1;           // PS_MAPI
inline constexpr std::uint16_t kGuidIndexPublicStrings = 2;  // PS_PUBLIC_STRINGS
inline constexpr std::uint16_t kFirstStreamGuidIndex = 3;    // GUID stream entry 0
inline constexpr std::uint16_t kFirstNamedPropertyId = 0x8000;
inline constexpr std::size_t kMaxNamedProperties = 0x7FFF;

}  // namespace pst::ltp
