#include "platform/pst/ndb/btree_writer.h"

#include <algorithm>

namespace pst::ndb {

void BTreeWriter::addCommittedPage(const BlockRef& ref, const BTreePage& page)
{
    if (page.level > 0)
        m_indexPages.push_back(ref);
    else
        m_leaves.push_back({page.count() ? page.keyAt(0) : 0, ref});
}

std::vector<BlockRef> BTreeWriter::pages() const
{
    std::vector<BlockRef> out = m_indexPages;
    for (const Leaf& leaf : m_leaves)
        out.push_back(leaf.ref);
    return out;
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

    // Runs of leaves holding a touched key are rewritten together, so that
    // their entries are packed into full pages again.
    std::vector<Leaf> leaves;
    leaves.reserve(m_leaves.size() + m_touched.size() / BTreePage::capacity(m_tree, 0) + 1);
    auto lowOf = [&](std::size_t i) { return i == 0 ? 0 : m_leaves[i].firstKey; };
    auto highOf = [&](std::size_t i) { return i + 1 < m_leaves.size() ? m_leaves[i + 1].firstKey : kNoKey; };
    std::size_t t = 0;
    for (std::size_t i = 0; i < m_leaves.size();) {
        if (t == m_touched.size() || m_touched[t] >= highOf(i)) {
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
        i = last + 1;
    }
    if (m_leaves.empty())
        writeLeaves(0, kNoKey, collect, writePage, leaves);
    if (leaves.empty())
        leaves.push_back({0, writePage(BTreePage{})});  // an empty tree is one empty leaf
    m_leaves = std::move(leaves);
    m_touched.clear();

    for (const BlockRef& page : m_indexPages)
        freePage(page);
    m_indexPages.clear();
    std::vector<BtIndexEntry> level;
    level.reserve(m_leaves.size());
    for (const Leaf& leaf : m_leaves)
        level.push_back({leaf.firstKey, leaf.ref});
    return buildIndexLevels(m_tree, std::move(level), [&](const BTreePage& page) {
        BlockRef ref = writePage(page);
        m_indexPages.push_back(ref);
        return ref;
    });
}

}  // namespace pst::ndb
