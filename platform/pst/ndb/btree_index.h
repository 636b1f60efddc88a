#pragma once
// The entries of one B-tree (BBT or NBT) as a transaction sees them: those of
// the committed tree stay in its leaf pages on disk, read through a small
// cache of pages, and only the entries changed since the last commit are held
// in memory. Memory so depends on what a transaction changes, not on how many
// blocks or nodes the file holds (beyond the list of leaf pages, a few bytes
// per leaf of entries).
//
// Committed pages are never overwritten before the header has switched away
// from them (see WriteTransaction), and a page written again gets a new page
// BID, so a cached page, known by offset and BID, never goes stale.

#include "platform/pst/ndb/btree.h"
#include "platform/pst/ndb/btree_writer.h"

#include <map>
#include <optional>
#include <vector>

namespace pst::ndb {

template <typename Entry>
class BTreeIndex {
public:
    // Borrows `file`, which must outlive the index. Entry is BbtEntry or NbtEntry.
    explicit BTreeIndex(const File& file);

    // One page of the committed tree, in the order BTreeReader::walk gives them.
    void addCommittedPage(const BlockRef& ref, const BTreePage& page) { m_writer.addCommittedPage(ref, page); }
    // Every page of the tree as last written or read.
    std::vector<BlockRef> pages() const { return m_writer.pages(); }

    std::optional<Entry> find(std::uint64_t key) const;
    // Adds or replaces the entry under its key.
    void put(const Entry& entry);
    void erase(std::uint64_t key);
    // Every entry in key order, as this transaction has them.
    template <typename Visit>
    void forEach(Visit&& visit) const;

    bool changed() const { return !m_changes.empty() || m_writer.changed(); }
    // Writes the changed leaves and the index; the changes are then in the
    // committed pages. Returns the new root.
    BlockRef write(const PageSink& writePage, const BTreeWriter::FreePage& freePage);

    static std::uint64_t keyOf(const Entry& e);

private:
    static constexpr std::size_t kCachedPages = 2048;
    struct CachedPage {
        BlockRef ref;
        std::vector<Entry> entries;
    };
    const std::vector<Entry>& leafEntries(const BlockRef& ref) const;
    // The entry as the last write left it.
    std::optional<Entry> committed(std::uint64_t key) const;
    // The committed entries with keys in [low, high), merged with the changes.
    void collect(std::uint64_t low, std::uint64_t high, std::vector<Entry>& out) const;

    const File& m_file;
    BTreeWriter m_writer;
    std::map<std::uint64_t, std::optional<Entry>> m_changes;  // nullopt: removed
    mutable std::vector<CachedPage> m_cache;
};

using BlockIndex = BTreeIndex<BbtEntry>;
using NodeIndex = BTreeIndex<NbtEntry>;

template <typename Entry>
template <typename Visit>
void BTreeIndex<Entry>::forEach(Visit&& visit) const
{
    std::vector<Entry> all;
    std::uint64_t low = 0;
    m_writer.forEachLeaf(0, BTreeWriter::kNoKey, [&](std::uint64_t, std::uint64_t high, const BlockRef&) {
        all.clear();
        collect(low, high, all);
        for (const Entry& e : all)
            visit(e);
        low = high;
    });
    if (low == 0) {  // no committed tree yet: the changes alone
        collect(0, BTreeWriter::kNoKey, all);
        for (const Entry& e : all)
            visit(e);
    }
}

}  // namespace pst::ndb
