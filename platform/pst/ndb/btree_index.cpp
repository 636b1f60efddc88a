/*
 * Overlays a transaction's pending changes on the committed leaves of a B-tree. Lookups ask the
 * change map first and then the leaf covering the key, while collect merges both for a key range.
 * At commit, write drops changes that alter nothing, marks the remaining keys with the writer, and
 * lets the writer call back into collect for the contents of each leaf. Leaf pages come through a
 * cache shared by all these reads.
 */
#include "platform/pst/ndb/btree_index.h"

#include <algorithm>

namespace pst::ndb {

namespace {

// The pointer only selects the overload by type; callers pass null and it is never dereferenced.
constexpr PageType treeOf(const BbtEntry*)
{
    return PageType::Bbt;
}
constexpr PageType treeOf(const NbtEntry*)
{
    return PageType::Nbt;
}
std::vector<BbtEntry>& entriesOf(BTreePage& page, const BbtEntry*)
{
    return page.blocks;
}
std::vector<NbtEntry>& entriesOf(BTreePage& page, const NbtEntry*)
{
    return page.nodes;
}

}  // namespace

template <>
std::uint64_t BTreeIndex<BbtEntry>::keyOf(const BbtEntry& e)
{
    return e.ref.bid.key();
}

template <>
std::uint64_t BTreeIndex<NbtEntry>::keyOf(const NbtEntry& e)
{
    return e.nid.value;
}

template <typename Entry>
BTreeIndex<Entry>::BTreeIndex(const File& file)
    : m_file(file), m_writer(treeOf(static_cast<const Entry*>(nullptr))), m_cache(kCachedPages)
{
}

template <typename Entry>
const std::vector<Entry>& BTreeIndex<Entry>::leafEntries(const BlockRef& ref) const
{
    // Each page has one possible slot, its page number modulo 2048, so 512-byte pages 1 MiB apart
    // evict each other. The returned reference therefore holds only until another leaf is loaded
    // into that slot.
    CachedPage& slot = m_cache[(ref.offset / kPageSize) % kCachedPages];
    // An unused slot has a zero ref; the offset test keeps it from counting as a hit.
    if (!(slot.ref == ref) || slot.ref.offset == 0) {
        const PageType tree = treeOf(static_cast<const Entry*>(nullptr));
        BTreePage page = BTreeReader(m_file, Format::Unicode, tree, ref).readPage(ref, 0);
        slot.entries = std::move(entriesOf(page, static_cast<const Entry*>(nullptr)));
        slot.ref = ref;
    }
    return slot.entries;
}

template <typename Entry>
std::optional<Entry> BTreeIndex<Entry>::find(std::uint64_t key) const
{
    // A removal is stored as nullopt and returned as such, so the committed entry stays hidden.
    if (auto it = m_changes.find(key); it != m_changes.end())
        return it->second;
    return committed(key);
}

template <typename Entry>
std::optional<Entry> BTreeIndex<Entry>::committed(std::uint64_t key) const
{
    std::optional<Entry> found;
    m_writer.forEachLeaf(key, key + 1, [&](std::uint64_t, std::uint64_t, const BlockRef& ref) {
        const std::vector<Entry>& entries = leafEntries(ref);
        // The binary search relies on the leaf being sorted by key.
        auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const Entry& e, std::uint64_t k) { return keyOf(e) < k; });
        if (it != entries.end() && keyOf(*it) == key)
            found = *it;
    });
    return found;
}

template <typename Entry>
void BTreeIndex<Entry>::put(const Entry& entry)
{
    m_changes[keyOf(entry)] = entry;
}

template <typename Entry>
void BTreeIndex<Entry>::erase(std::uint64_t key)
{
    m_changes[key] = std::nullopt;
}

// Merges two sorted sequences. With 10, 20 and 30 committed, 20 removed and 25 added, the result
// is 10, 25, 30.
template <typename Entry>
void BTreeIndex<Entry>::collect(std::uint64_t low, std::uint64_t high, std::vector<Entry>& out) const
{
    auto change = m_changes.lower_bound(low);
    const auto changesEnd = m_changes.lower_bound(high);
    auto takeChangesBelow = [&](std::uint64_t key) {
        for (; change != changesEnd && change->first < key; ++change)
            if (change->second)
                out.push_back(*change->second);
    };
    m_writer.forEachLeaf(low, high, [&](std::uint64_t, std::uint64_t, const BlockRef& ref) {
        const std::vector<Entry>& entries = leafEntries(ref);
        for (const Entry& e : entries) {
            const std::uint64_t key = keyOf(e);
            if (key < low || key >= high)
                continue;
            takeChangesBelow(key);
            // The change is not consumed here; the next takeChangesBelow with a higher key emits
            // it, or skips it if it is a removal.
            if (change != changesEnd && change->first == key)
                continue;  // changed or removed: the change comes in its place
            out.push_back(e);
        }
    });
    // Emits changes after the last committed entry; changesEnd still keeps them below `high`.
    takeChangesBelow(BTreeWriter::kNoKey);
}

template <typename Entry>
BlockRef BTreeIndex<Entry>::write(const PageSink& writePage, const BTreeWriter::FreePage& freePage)
{
    auto collectLeaf = [this](std::uint64_t low, std::uint64_t high, BTreePage& leaf) {
        collect(low, high, entriesOf(leaf, static_cast<const Entry*>(nullptr)));
    };
    // A block reused by a node's new version gains a reference that the old
    // version's release takes back: such changes leave the entry as it was
    // and must not rewrite its leaf.
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        // Also drops a key added and erased in the same transaction: both sides are nullopt.
        if (committed(it->first) == it->second) {
            it = m_changes.erase(it);
        } else {
            m_writer.touch(it->first);
            ++it;
        }
    }
    BlockRef root = m_writer.write(collectLeaf, writePage, freePage);
    // Must follow the write, because collectLeaf reads these changes while the writer runs.
    m_changes.clear();
    return root;
}

// The member templates are defined in this source file, so other files can link only against these
// two. A further entry type needs its own line here, plus treeOf, entriesOf and keyOf.
template class BTreeIndex<BbtEntry>;
template class BTreeIndex<NbtEntry>;

}  // namespace pst::ndb
