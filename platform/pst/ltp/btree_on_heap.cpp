/*
 * Reads and builds the small sorted trees that live inside a heap, mapping fixed-size keys to
 * fixed-size data. BTreeOnHeap validates the whole tree at construction and flattens its leaves
 * into one sorted list, which find() then searches. lookUpInBTree instead follows a single path
 * from root to leaf, which suits one lookup but checks far less. Building goes the other way:
 * sorted records are cut into leaf nodes, index levels are stacked on top, and the header is
 * filled in last. Both readers take a root of 0 as an empty tree.
 */
#include "platform/pst/ltp/btree_on_heap.h"

#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {
namespace {

bool validKeySize(std::size_t n)
{
    return n == 2 || n == 4 || n == 8 || n == 16;
}

std::uint64_t keyValue(ByteSpan k)
{
    // Little-endian, and meant for at most 8 bytes: with a longer key the high bytes would be
    // shifted out.
    std::uint64_t v = 0;
    for (std::size_t i = k.size(); i-- > 0;)
        v = (v << 8) | std::to_integer<std::uint64_t>(k[i]);
    return v;
}

}  // namespace

// Keys of up to 8 bytes compare as little-endian integers, 16-byte keys bytewise. The difference
// matters: bytes 00 01 are 256 and 01 00 are 1, but memcmp would order them the other way round.
// Builder and readers must share this order.
int compareKeys(ByteSpan a, ByteSpan b)
{
    if (a.size() > 8)
        return std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    std::uint64_t x = keyValue(a);
    std::uint64_t y = keyValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

BTreeOnHeap::BTreeOnHeap(const Heap& heap, std::uint32_t headerHid) : m_heap(heap)
{
    ByteSpan header = heap.item(headerHid);
    if (header.size() < kBTreeHeaderSize)
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + ": " + hex(header.size()) + " bytes, needs " +
                             hex(kBTreeHeaderSize));
    ByteReader r(header, "BTHHEADER");
    std::uint8_t type = r.u8();
    m_keySize = r.u8();
    m_dataSize = r.u8();
    m_levels = r.u8();
    std::uint32_t root = r.u32();
    if (type != kClientBTree)
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + ": bType " + hex(type) + ", expected " +
                             hex(kClientBTree));
    if (!validKeySize(m_keySize))
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + ": cbKey " + hex(m_keySize));
    if (m_dataSize == 0 || m_dataSize > 32)
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + ": cbEnt " + hex(m_dataSize));
    if (m_levels > kMaxBTreeLevels)
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + ": bIdxLevels " + hex(m_levels));
    // A node budget: an intact tree uses each heap item at most once, so the number of items
    // bounds the visits. A damaged index that points back to itself runs out of budget instead of
    // recursing on.
    for (const Heap::Page& page : heap.pages())
        m_nodesLeft += page.offsets.size() - 1;
    if (root != 0)
        walk(root, m_levels, std::nullopt);
}

// Depth first and left to right, so leaves arrive in key order. A level above 0 holds index
// records (key, then child HID); level 0 holds key and data. expectedFirst is the key the parent
// gave for this node, absent for the root.
void BTreeOnHeap::walk(std::uint32_t hid, std::size_t level, std::optional<ByteSpan> expectedFirst)
{
    if (m_nodesLeft-- == 0)
        throw Error::corrupt("BTH: index refers to more nodes than the heap holds");
    ByteSpan node = m_heap.item(hid);
    std::size_t recordSize = m_keySize + (level > 0 ? kBTreeIndexDataSize : m_dataSize);
    if (node.empty() || node.size() % recordSize != 0)
        throw Error::corrupt("BTH node at HID " + hex(hid) + ": " + hex(node.size()) + " bytes is no whole number of " +
                             hex(recordSize) + "-byte records");
    std::size_t count = node.size() / recordSize;
    ByteSpan first = node.first(m_keySize);
    if (expectedFirst && compareKeys(*expectedFirst, first) != 0)
        throw Error::corrupt("BTH node at HID " + hex(hid) + ": first key differs from its index entry");
    for (std::size_t i = 0; i < count; ++i) {
        ByteSpan rec = node.subspan(i * recordSize, recordSize);
        ByteSpan key = rec.first(m_keySize);
        if (i > 0 && compareKeys(node.subspan((i - 1) * recordSize, m_keySize), key) >= 0)
            throw Error::corrupt("BTH node at HID " + hex(hid) + ": keys out of order at record " + std::to_string(i));
        if (level == 0) {
            // The check above covers one node only; this one covers the step from one leaf to the
            // next, so that m_leaves is strictly ascending overall, as the binary search in find()
            // needs.
            if (!m_leaves.empty() && compareKeys(m_leaves.back().key, key) >= 0)
                throw Error::corrupt("BTH leaf at HID " + hex(hid) + ": key not above the previous leaf's last key");
            // Key and data are views into the heap's bytes, not copies, so they hold only as long
            // as those bytes do.
            m_leaves.push_back({key, rec.subspan(m_keySize)});
        } else {
            walk(loadU32(rec.data() + m_keySize), level - 1, key);
        }
    }
}

std::optional<ByteSpan> BTreeOnHeap::find(ByteSpan key) const
{
    // Yields the first leaf record not below the key, which may be a larger one; hence the
    // equality test after it.
    auto it = std::lower_bound(m_leaves.begin(), m_leaves.end(), key,
                               [](const Record& r, ByteSpan k) { return compareKeys(r.key, k) < 0; });
    if (it == m_leaves.end() || compareKeys(it->key, key) != 0)
        return std::nullopt;
    return it->data;
}

std::optional<ByteSpan> BTreeOnHeap::find(std::uint64_t key) const
{
    if (m_keySize > 8)
        throw Error::invalid("BTH: integer lookup in a tree of " + hex(m_keySize) + "-byte keys");
    std::byte raw[8];
    for (std::size_t i = 0; i < 8; ++i)
        raw[i] = static_cast<std::byte>((key >> (8 * i)) & 0xFF);
    // A key too wide for the tree cannot be in it: without this, 0x12345 in a tree of 2-byte keys
    // would be cut to 0x2345 and could match a wrong record. Testing the size first avoids a shift
    // by 64, which is undefined.
    if (m_keySize < 8 && (key >> (8 * m_keySize)) != 0)
        return std::nullopt;
    return find(ByteSpan(raw, m_keySize));
}

// Finds one key without reading the other branches. Order within nodes and agreement between
// levels are taken as given, so a damaged tree may yield nothing where the BTreeOnHeap constructor
// would throw.
std::optional<ByteSpan> lookUpInBTree(const Heap& heap, std::uint32_t headerHid, std::uint64_t key)
{
    const ByteSpan header = heap.item(headerHid);
    if (header.size() < kBTreeHeaderSize || std::to_integer<std::uint8_t>(header[0]) != kClientBTree)
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + " is no BTH header");
    const std::size_t keySize = std::to_integer<std::size_t>(header[1]);
    const std::size_t dataSize = std::to_integer<std::size_t>(header[2]);
    const std::size_t levels = std::to_integer<std::size_t>(header[3]);
    // Keys of 16 bytes are refused because the lookup key is a 64-bit integer.
    if (!validKeySize(keySize) || keySize > 8 || dataSize == 0 || levels > kMaxBTreeLevels)
        throw Error::corrupt("BTHHEADER at HID " + hex(headerHid) + ": cbKey " + hex(keySize) + ", cbEnt " +
                             hex(dataSize) + ", bIdxLevels " + hex(levels));
    std::uint32_t hid = loadU32(header.data() + 4);
    // Needs no end condition, since level 0 returns on both of its paths.
    for (std::size_t level = levels;; --level) {
        if (hid == 0)
            return std::nullopt;
        const ByteSpan node = heap.item(hid);
        const std::size_t recordSize = keySize + (level > 0 ? kBTreeIndexDataSize : dataSize);
        // The last record whose key is not above `key`.
        std::size_t low = 0, high = node.size() / recordSize;
        // With keys 10, 20, 30 and a search for 25, low ends at 2, so the record at index 1 (key
        // 20) is taken. In an index node that is the child whose range covers 25; in a leaf it is
        // a miss.
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (keyValue(node.subspan(mid * recordSize, keySize)) <= key)
                low = mid + 1;
            else
                high = mid;
        }
        // The key lies below the node's first key, or the node has no records.
        if (low == 0)
            return std::nullopt;
        const ByteSpan record = node.subspan((low - 1) * recordSize, recordSize);
        if (level == 0) {
            if (keyValue(record.first(keySize)) != key)
                return std::nullopt;
            return record.subspan(keySize);
        }
        hid = loadU32(record.data() + keySize);
    }
}

// Fills a header item the caller has already reserved, so its HID can be known before the tree
// exists. Records must come sorted and without duplicates; the function checks this but does not
// sort.
void buildBTreeAt(HeapBuilder& heap, std::uint32_t headerHid, std::size_t keySize, std::size_t dataSize,
                  ByteSpan records)
{
    if (!validKeySize(keySize) || dataSize == 0 || dataSize > 32)
        throw Error::invalid("BTH: key size " + hex(keySize) + " or data size " + hex(dataSize) + " not allowed");
    std::size_t leafSize = keySize + dataSize;
    if (records.size() % leafSize != 0)
        throw Error::invalid("BTH: records are no whole number of " + hex(leafSize) + "-byte records");
    std::size_t count = records.size() / leafSize;
    for (std::size_t i = 1; i < count; ++i)
        if (compareKeys(records.subspan((i - 1) * leafSize, keySize), records.subspan(i * leafSize, keySize)) >= 0)
            throw Error::invalid("BTH: keys not sorted and unique at record " + std::to_string(i));

    // With no records, both stay 0, which readers see as an empty tree.
    std::uint32_t root = 0;
    std::size_t levels = 0;
    if (count > 0) {
        // Each level: nodes of as many records as one heap item holds; the
        // level above indexes each node by its first key.
        std::size_t recordSize = leafSize;
        ByteSpan level = records;
        Bytes above;  // the level being indexed once it is not the records' own
        while (true) {
            std::size_t perNode = kMaxHeapItem / recordSize;
            std::size_t n = level.size() / recordSize;
            ByteWriter index;
            // If a node held 3 records, 7 of them would make nodes of 3, 3 and 1; the next pass
            // packs their 3 index records into one node, and levels ends at 1.
            for (std::size_t i = 0; i < n; i += perNode) {
                std::size_t take = std::min(perNode, n - i);
                ByteSpan chunk = level.subspan(i * recordSize, take * recordSize);
                std::uint32_t hid = heap.allocate(chunk);
                index.bytes(chunk.first(keySize));
                index.u32(hid);
                // Overwritten for each node; the loop ends after a level of exactly one node, so
                // the last value is the root.
                root = hid;
            }
            if (n <= perNode)
                break;
            // Keeps the index bytes alive past this pass, because level is only a view and index
            // goes out of scope.
            above = index.take();
            level = above;
            recordSize = keySize + kBTreeIndexDataSize;
            ++levels;
        }
    }
    // Written last, since the root and the level count are known only now.
    std::span<std::byte> header = heap.mutableItem(headerHid);
    if (header.size() != kBTreeHeaderSize)
        throw Error::invalid("BTH: header allocation of " + hex(header.size()) + " bytes");
    ByteWriter w;
    w.u8(kClientBTree);
    w.u8(static_cast<std::uint8_t>(keySize));
    w.u8(static_cast<std::uint8_t>(dataSize));
    w.u8(static_cast<std::uint8_t>(levels));
    w.u32(root);
    std::copy(w.data().begin(), w.data().end(), header.begin());
}

std::uint32_t buildBTree(HeapBuilder& heap, std::size_t keySize, std::size_t dataSize, ByteSpan records)
{
    // The header is reserved before any node, and its HID is what readers are given to open the
    // tree.
    std::uint32_t header = heap.reserve(kBTreeHeaderSize);
    buildBTreeAt(heap, header, keySize, dataSize, records);
    return header;
}

}  // namespace pst::ltp
