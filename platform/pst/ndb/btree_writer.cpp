#include "platform/pst/ndb/btree_writer.h"

#include <algorithm>
#include <span>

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

    // Index pages whose entries are those of the page at the same place in
    // the last commit are kept: with new keys mostly at the tree's end, most
    // of the index stays where it is.
    std::vector<std::vector<IndexPage>> index;
    std::vector<BlockRef> kept;
    std::vector<BtIndexEntry> level;
    level.reserve(m_leaves.size());
    for (const Leaf& leaf : m_leaves)
        level.push_back({leaf.firstKey, leaf.ref});
    const std::size_t indexCap = BTreePage::capacity(m_tree, 1);
    auto same = [](const std::vector<BtIndexEntry>& a, std::span<const BtIndexEntry> b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.key == y.key && x.child == y.child;
               });
    };
    while (level.size() > 1) {
        const std::size_t depth = index.size() + 1;
        const std::vector<IndexPage>* old = depth <= m_index.size() ? &m_index[depth - 1] : nullptr;
        std::vector<IndexPage> pages;
        std::vector<BtIndexEntry> parents;
        for (std::size_t i = 0, k = 0; i < level.size(); i += indexCap, ++k) {
            std::span<const BtIndexEntry> children(level.data() + i, std::min(level.size(), i + indexCap) - i);
            IndexPage page{{}, std::vector<BtIndexEntry>(children.begin(), children.end())};
            if (old && k < old->size() && same((*old)[k].children, children)) {
                page.ref = (*old)[k].ref;
                kept.push_back(page.ref);
            } else {
                BTreePage out;
                out.level = static_cast<std::uint8_t>(depth);
                out.index = page.children;
                page.ref = writePage(out);
            }
            parents.push_back({children.front().key, page.ref});
            pages.push_back(std::move(page));
        }
        index.push_back(std::move(pages));
        level = std::move(parents);
    }
    std::sort(kept.begin(), kept.end(), [](const BlockRef& a, const BlockRef& b) { return a.offset < b.offset; });
    for (const BlockRef& page : m_indexPages)
        if (!std::binary_search(kept.begin(), kept.end(), page,
                                [](const BlockRef& a, const BlockRef& b) { return a.offset < b.offset; }))
            freePage(page);
    m_indexPages.clear();
    for (const auto& pages : index)
        for (const IndexPage& page : pages)
            m_indexPages.push_back(page.ref);
    m_index = std::move(index);
    return level.front().child;
}

}  // namespace pst::ndb
