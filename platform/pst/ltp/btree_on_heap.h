#pragma once
// BTree-on-heap (BTH, [MS-PST] 2.3.2): sorted fixed-size records in heap
// allocations, with index levels above the leaves when they outgrow one
// allocation. Keys compare as little-endian unsigned integers (2, 4 or 8
// bytes) or bytewise (16 bytes).
//
// The read view checks the header and walks and checks the whole tree once
// (key order, index keys equal to their child's first key, levels), so that
// lookups and iteration afterwards cannot fail. It borrows the heap.

#include "platform/pst/bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pst::ltp {

class Heap;
class HeapBuilder;

class BTreeOnHeap {
public:
    // Throws pst::Error (Corrupt) on a damaged header or tree.
    BTreeOnHeap(const Heap& heap, std::uint32_t headerHid);

    std::size_t keySize() const { return m_keySize; }
    std::size_t dataSize() const { return m_dataSize; }
    std::size_t indexLevels() const { return m_levels; }
    std::size_t size() const { return m_leaves.size(); }

    struct Record {
        ByteSpan key;
        ByteSpan data;
    };
    // Records in key order.
    const std::vector<Record>& records() const { return m_leaves; }
    std::optional<ByteSpan> find(ByteSpan key) const;
    std::optional<ByteSpan> find(std::uint64_t key) const;  // keys of up to 8 bytes

private:
    void walk(std::uint32_t hid, std::size_t level, std::optional<ByteSpan> expectedFirst);

    const Heap& m_heap;
    std::size_t m_keySize = 0;
    std::size_t m_dataSize = 0;
    std::size_t m_levels = 0;
    std::vector<Record> m_leaves;
    std::size_t m_nodesLeft = 0;  // a damaged index must not visit a node twice
};

// Compares two BTH keys of the same size.
int compareKeys(ByteSpan a, ByteSpan b);

// The data of the record with `key` (of up to 8 bytes) in the BTH whose
// header is at `headerHid`, found by descending the index: one look-up in a
// BTH the store has just built, without the view's walk of every record.
// Nullopt when no record has the key; throws pst::Error (Corrupt) when the
// header or a node does not hold what it must.
std::optional<ByteSpan> lookUpInBTree(const Heap& heap, std::uint32_t headerHid, std::uint64_t key);

// Writes a BTH of the records (keySize + dataSize bytes each, sorted by key,
// keys unique) into the heap and returns the HID of its BTHHEADER. The header
// gets the heap's first free HID, then the leaves, then the index levels.
// Throws pst::Error (Invalid) for unsorted or duplicate keys.
std::uint32_t buildBTree(HeapBuilder& heap, std::size_t keySize, std::size_t dataSize, ByteSpan records);
// The same into an already reserved BTHHEADER allocation.
void buildBTreeAt(HeapBuilder& heap, std::uint32_t headerHid, std::size_t keySize, std::size_t dataSize,
                  ByteSpan records);

}  // namespace pst::ltp
