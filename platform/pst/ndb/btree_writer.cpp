#include "platform/pst/ndb/btree_writer.h"

#include <algorithm>

namespace pst::ndb {

namespace {

// Puts each run of `fresh` in the place of its change's old entries, from the
// last change to the first so that the places of the earlier ones hold.
template <typename Entry, typename Change>
void spliceAll(std::vector<Entry>& entries, const std::vector<Change>& changes,
               const std::vector<std::vector<Entry>>& fresh)
{
    for (std::size_t k = changes.size(); k-- > 0;) {
        const auto begin = static_cast<std::ptrdiff_t>(changes[k].oldBegin);
        const auto end = static_cast<std::ptrdiff_t>(changes[k].oldEnd);
        if (fresh[k].size() == changes[k].oldEnd - changes[k].oldBegin) {
            std::copy(fresh[k].begin(), fresh[k].end(), entries.begin() + begin);
        } else {
            entries.erase(entries.begin() + begin, entries.begin() + end);
            entries.insert(entries.begin() + begin, fresh[k].begin(), fresh[k].end());
        }
    }
}

}  // namespace

// The walk visits each level's pages in key order; their runs are placed
// when the first write checks that the levels fit together.
void BTreeWriter::addCommittedPage(const BlockRef& ref, const BTreePage& page)
{
    if (page.level == 0) {
        m_leaves.push_back({page.count() ? page.keyAt(0) : 0, ref});
        return;
    }
    if (m_index.size() < page.level)
        m_index.resize(page.level);
    m_runsPlaced = false;
    m_index[page.level - 1].push_back({ref, page.count() ? page.keyAt(0) : 0, 0, page.count()});
}

std::vector<BlockRef> BTreeWriter::pages() const
{
    std::vector<BlockRef> out;
    for (const auto& level : m_index)
        for (const IndexPage& page : level)
            out.push_back(page.ref);
    for (const Leaf& leaf : m_leaves)
        out.push_back(leaf.ref);
    return out;
}

// Each level's runs cover the level below exactly, up to one root page.
bool BTreeWriter::indexMatchesLeaves() const
{
    std::size_t below = m_leaves.size();
    for (const auto& level : m_index) {
        std::size_t sum = 0;
        for (const IndexPage& page : level)
            sum += page.count;
        if (sum != below || level.empty())
            return false;
        below = level.size();
    }
    return below == 1;
}

void BTreeWriter::writeLeaves(std::uint64_t low, std::uint64_t high, const Collect& collect, const PageSink& writePage,
                              std::vector<Leaf>& out) const
{
    BTreePage all;
    collect(low, high, all);
    const std::size_t total = all.count();
    const std::size_t cap = BTreePage::capacity(m_tree, 0);
    for (std::size_t i = 0; i < total; i += cap) {
        const std::size_t n = std::min(cap, total - i);
        BTreePage page;
        const auto first = static_cast<std::ptrdiff_t>(i), last = static_cast<std::ptrdiff_t>(i + n);
        if (m_tree == PageType::Bbt)
            page.blocks.assign(all.blocks.begin() + first, all.blocks.begin() + last);
        else
            page.nodes.assign(all.nodes.begin() + first, all.nodes.begin() + last);
        out.push_back({page.keyAt(0), writePage(page)});
    }
}

std::size_t BTreeWriter::entriesBelow(std::size_t depth) const
{
    return depth == 1 ? m_leaves.size() : m_index[depth - 2].size();
}

std::pair<std::uint64_t, BlockRef> BTreeWriter::entryBelow(std::size_t depth, std::size_t i) const
{
    if (depth == 1)
        return {m_leaves[i].firstKey, m_leaves[i].ref};
    const IndexPage& page = m_index[depth - 2][i];
    return {page.firstKey, page.ref};
}

// Full pages, the rest in the last: a level that grows at its end stays packed.
std::vector<BTreeWriter::IndexPage> BTreeWriter::writeIndexPages(std::size_t depth, std::size_t begin, std::size_t end,
                                                                 const PageSink& writePage) const
{
    const std::size_t cap = BTreePage::capacity(m_tree, static_cast<std::uint8_t>(depth));
    std::vector<IndexPage> pages;
    for (std::size_t a = begin; a < end; a += cap) {
        const std::size_t b = std::min(end, a + cap);
        BTreePage out;
        out.level = static_cast<std::uint8_t>(depth);
        for (std::size_t i = a; i < b; ++i) {
            const auto [key, ref] = entryBelow(depth, i);
            out.index.push_back({key, ref});
        }
        pages.push_back({writePage(out), out.index.front().key, a, b - a});
    }
    return pages;
}

// The pages holding a changed entry of the level below are written again
// with the entries that now stand in their place (new ones at a page's end
// go with it); the others stay, their runs moved by what changed before
// them. Only where counts change does the rest of the level move.
std::vector<BTreeWriter::Splice> BTreeWriter::spliceIndexLevel(std::size_t depth, const std::vector<Splice>& below,
                                                               const PageSink& writePage, const FreePage& freePage)
{
    std::vector<IndexPage>& pages = m_index[depth - 1];
    // The page whose run holds old entry i (the last page for one past the end).
    auto pageOf = [&](std::size_t i) {
        const auto after = std::upper_bound(pages.begin(), pages.end(), i,
                                            [](std::size_t x, const IndexPage& p) { return x < p.first; });
        return static_cast<std::size_t>(after - pages.begin()) - 1;
    };
    // Page ranges to write again: those holding a changed entry (changes of
    // the level below are never empty of old entries).
    struct Affected {
        std::size_t first, last;
    };
    std::vector<Affected> affected;
    bool counts = false;  // some change gave another number of entries
    for (const Splice& c : below) {
        counts = counts || c.count != c.oldEnd - c.oldBegin;
        const std::size_t from = pageOf(c.oldBegin), last = pageOf(c.oldEnd - 1);
        if (!affected.empty() && from <= affected.back().last + 1)
            affected.back().last = std::max(affected.back().last, last);
        else
            affected.push_back({from, last});
    }
    // The new place of an old entry of the level below at a page boundary.
    auto moved = [&](std::size_t old) {
        std::ptrdiff_t shift = 0;
        for (const Splice& c : below) {
            if (c.oldBegin >= old)
                break;
            shift += static_cast<std::ptrdiff_t>(c.count) - static_cast<std::ptrdiff_t>(c.oldEnd - c.oldBegin);
        }
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old) + shift);
    };
    std::vector<Splice> changes;
    std::vector<std::vector<IndexPage>> written;
    for (const Affected& a : affected) {
        const std::size_t begin = a.first == 0 ? 0 : moved(pages[a.first].first);
        const std::size_t end = a.last + 1 == pages.size() ? entriesBelow(depth)
                                                           : moved(pages[a.last].first + pages[a.last].count);
        for (std::size_t p = a.first; p <= a.last; ++p)
            freePage(pages[p].ref);
        written.push_back(writeIndexPages(depth, begin, end, writePage));
        changes.push_back({a.first, a.last + 1, written.back().size()});
    }
    // Spliced from the end, so that earlier places stay valid; where counts
    // changed below, the runs after the first change move.
    spliceAll(pages, changes, written);
    if (counts)
        for (std::size_t i = std::max<std::size_t>(1, changes.front().oldBegin); i < pages.size(); ++i)
            pages[i].first = pages[i - 1].first + pages[i - 1].count;
    return changes;
}

BlockRef BTreeWriter::write(const Collect& collect, const PageSink& writePage, const FreePage& freePage)
{
    std::sort(m_touched.begin(), m_touched.end());
    m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
    if (!m_runsPlaced) {
        // An index read from a file that does not fit this shape is written anew.
        if (!indexMatchesLeaves()) {
            for (const auto& level : m_index)
                for (const IndexPage& page : level)
                    freePage(page.ref);
            m_index.clear();
        }
        for (auto& level : m_index)
            for (std::size_t i = 1; i < level.size(); ++i)
                level[i].first = level[i - 1].first + level[i - 1].count;
        m_runsPlaced = true;
    }

    // Runs of leaves holding a touched key are rewritten together, so that
    // their entries are packed into full pages again. Each touched key finds
    // its leaf: the leaves between runs are not visited.
    std::vector<Splice> changes;
    auto leafOf = [&](std::uint64_t key) {
        const auto after = std::upper_bound(m_leaves.begin() + 1, m_leaves.end(), key,
                                            [](std::uint64_t k, const Leaf& leaf) { return k < leaf.firstKey; });
        return static_cast<std::size_t>(after - m_leaves.begin()) - 1;
    };
    if (!m_leaves.empty()) {
        for (std::uint64_t key : m_touched) {
            const std::size_t leaf = leafOf(key);
            if (!changes.empty() && leaf <= changes.back().oldEnd)
                changes.back().oldEnd = std::max(changes.back().oldEnd, leaf + 1);
            else
                changes.push_back({leaf, leaf + 1, 0});
        }
    }
    auto lowOf = [&](std::size_t i) { return i == 0 ? 0 : m_leaves[i].firstKey; };
    auto highOf = [&](std::size_t i) { return i < m_leaves.size() ? m_leaves[i].firstKey : kNoKey; };
    std::vector<std::vector<Leaf>> fresh(changes.size());
    for (std::size_t k = 0; k < changes.size(); ++k) {
        Splice& c = changes[k];
        for (std::size_t i = c.oldBegin; i < c.oldEnd; ++i)
            freePage(m_leaves[i].ref);
        writeLeaves(lowOf(c.oldBegin), highOf(c.oldEnd), collect, writePage, fresh[k]);
        c.count = fresh[k].size();
    }
    spliceAll(m_leaves, changes, fresh);
    bool fromScratch = m_leaves.empty();
    if (fromScratch)
        writeLeaves(0, kNoKey, collect, writePage, m_leaves);
    // An empty leaf stays only as the empty tree's one leaf.
    if (m_leaves.empty())
        m_leaves.push_back({0, writePage(BTreePage{})});
    m_touched.clear();

    // The index level by level; a level of one entry is the root.
    std::size_t depth = 1;
    for (; entriesBelow(depth) > 1; ++depth) {
        if (fromScratch || depth > m_index.size()) {
            for (std::size_t d = depth; d <= m_index.size(); ++d)
                for (const IndexPage& page : m_index[d - 1])
                    freePage(page.ref);
            m_index.resize(depth - 1);
            m_index.push_back(writeIndexPages(depth, 0, entriesBelow(depth), writePage));
            fromScratch = true;
            continue;
        }
        if (changes.empty())
            continue;
        changes = spliceIndexLevel(depth, changes, writePage, freePage);
    }
    // Levels the tree no longer reaches.
    for (std::size_t d = depth; d <= m_index.size(); ++d)
        for (const IndexPage& page : m_index[d - 1])
            freePage(page.ref);
    m_index.resize(depth - 1);
    return depth == 1 ? m_leaves.front().ref : m_index.back().front().ref;
}

}  // namespace pst::ndb
