#include "platform/pst/ndb/btree_writer.h"

#include <algorithm>

namespace pst::ndb {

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

// Entries of the level below go with the page the entry before them came
// from (new ones at the start with the first), so a run keeps its page while
// it is as it was; a changed run is written again, split into pages of at
// most a page's capacity.
void BTreeWriter::writeIndexLevel(const std::vector<Placed>& below, const std::vector<IndexPage>* old,
                                  std::uint8_t depth, const PageSink& writePage, const FreePage& freePage,
                                  std::vector<IndexPage>& pages, std::vector<Placed>& above)
{
    constexpr std::size_t kNew = static_cast<std::size_t>(-1);
    const std::size_t cap = BTreePage::capacity(m_tree, depth);
    std::vector<std::size_t>& group = m_group;
    group.assign(below.size(), kNew);
    if (old && !old->empty()) {
        std::size_t g = 0, current = kNew;
        for (std::size_t i = 0; i < below.size(); ++i) {
            if (below[i].origin != kNew) {
                while (g + 1 < old->size() && (*old)[g + 1].first <= below[i].origin)
                    ++g;
                current = g;
            }
            group[i] = current;
        }
        const auto firstKept = std::find_if(group.begin(), group.end(), [&](std::size_t x) { return x != kNew; });
        if (firstKept != group.end())
            std::fill(group.begin(), firstKept, *firstKept);
    }
    std::vector<bool> kept(old ? old->size() : 0, false);
    above.clear();
    pages.clear();
    for (std::size_t s = 0; s < below.size();) {
        std::size_t e = s;
        bool same = true;
        while (e < below.size() && group[e] == group[s]) {
            same = same && below[e].origin != kNew;
            ++e;
        }
        const std::size_t g = group[s];
        if (g != kNew && same && (*old)[g].count == e - s && (*old)[g].first == below[s].origin) {
            kept[g] = true;
            above.push_back({below[s].key, (*old)[g].ref, g});
            pages.push_back({(*old)[g].ref, below[s].key, s, e - s});
            s = e;
            continue;
        }
        // Full pages, the rest in the last: a level that grows at its end stays packed.
        for (std::size_t a = s; a < e; a += cap) {
            const std::size_t b = std::min(e, a + cap);
            BTreePage out;
            out.level = depth;
            for (std::size_t i = a; i < b; ++i)
                out.index.push_back({below[i].key, below[i].ref});
            const BlockRef ref = writePage(out);
            above.push_back({below[a].key, ref, kNew});
            pages.push_back({ref, below[a].key, a, b - a});
        }
        s = e;
    }
    for (std::size_t g = 0; g < kept.size(); ++g)
        if (!kept[g])
            freePage((*old)[g].ref);
}

void BTreeWriter::writeLeaves(std::uint64_t low, std::uint64_t high, const Collect& collect,
                              const PageSink& writePage, std::vector<Leaf>& out) const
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

BlockRef BTreeWriter::write(const Collect& collect, const PageSink& writePage, const FreePage& freePage)
{
    std::sort(m_touched.begin(), m_touched.end());
    m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
    constexpr std::size_t kNew = static_cast<std::size_t>(-1);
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
    // their entries are packed into full pages again.
    std::vector<Leaf>& leaves = m_spareLeaves;
    std::vector<std::size_t>& origin = m_origin;  // of each new leaf: its place in m_leaves, or kNew
    leaves.clear();
    origin.clear();
    leaves.reserve(m_leaves.size() + m_touched.size() / BTreePage::capacity(m_tree, 0) + 1);
    origin.reserve(leaves.capacity());
    auto lowOf = [&](std::size_t i) { return i == 0 ? 0 : m_leaves[i].firstKey; };
    auto highOf = [&](std::size_t i) { return i + 1 < m_leaves.size() ? m_leaves[i + 1].firstKey : kNoKey; };
    std::size_t t = 0;
    for (std::size_t i = 0; i < m_leaves.size();) {
        if (t == m_touched.size() || m_touched[t] >= highOf(i)) {
            origin.push_back(i);
            leaves.push_back(m_leaves[i++]);
            continue;
        }
        std::size_t last = i;
        for (;;) {
            while (t < m_touched.size() && m_touched[t] < highOf(last))
                ++t;
            if (last + 1 < m_leaves.size() && t < m_touched.size() && m_touched[t] < highOf(last + 1))
                ++last;
            else
                break;
        }
        for (std::size_t k = i; k <= last; ++k)
            freePage(m_leaves[k].ref);
        writeLeaves(lowOf(i), highOf(last), collect, writePage, leaves);
        origin.resize(leaves.size(), kNew);
        i = last + 1;
    }
    if (m_leaves.empty())
        writeLeaves(0, kNoKey, collect, writePage, leaves);
    if (leaves.empty())
        leaves.push_back({0, writePage(BTreePage{})});  // an empty tree is one empty leaf
    origin.resize(leaves.size(), kNew);
    std::swap(m_leaves, leaves);
    m_touched.clear();

    std::vector<Placed>& level = m_level;
    level.clear();
    level.reserve(m_leaves.size());
    for (std::size_t i = 0; i < m_leaves.size(); ++i)
        level.push_back({m_leaves[i].firstKey, m_leaves[i].ref, origin[i]});
    std::vector<std::vector<IndexPage>>& index = m_spareIndex;
    std::size_t depth = 0;
    while (level.size() > 1) {
        ++depth;
        const std::vector<IndexPage>* old = depth <= m_index.size() ? &m_index[depth - 1] : nullptr;
        if (index.size() < depth)
            index.resize(depth);
        writeIndexLevel(level, old, static_cast<std::uint8_t>(depth), writePage, freePage, index[depth - 1], m_above);
        std::swap(level, m_above);
    }
    // Levels the tree no longer reaches.
    for (std::size_t d = depth; d < m_index.size(); ++d)
        for (const IndexPage& page : m_index[d])
            freePage(page.ref);
    std::swap(m_index, index);
    m_index.resize(depth);
    return level.front().ref;
}

}  // namespace pst::ndb
