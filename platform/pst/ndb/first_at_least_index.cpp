/*
 * Keeps a max tree in one array: the root is node 1, and position i is leaf m_span + i.
 * push_back() doubles the span when the leaves run out, then stores through set(), which refreshes
 * the leaf's ancestors. firstAtLeast() relies on those maxima to skip whole subtrees.
 */
#include "platform/pst/ndb/first_at_least_index.h"

#include <algorithm>

namespace pst::ndb {

void FirstAtLeastIndex::push_back(std::uint16_t value)
{
    if (m_size == m_span) {
        const std::size_t span = std::max<std::size_t>(1, m_span * 2);
        std::vector<std::uint16_t> tree(2 * span, 0);
        std::copy_n(m_tree.begin() + static_cast<std::ptrdiff_t>(m_span), m_size,
                    tree.begin() + static_cast<std::ptrdiff_t>(span));
        for (std::size_t i = span - 1; i >= 1; --i)
            tree[i] = std::max(tree[2 * i], tree[2 * i + 1]);
        m_tree = std::move(tree);
        m_span = span;
    }
    set(m_size++, value);
}

void FirstAtLeastIndex::set(std::size_t i, std::uint16_t value)
{
    std::size_t node = m_span + i;
    m_tree[node] = value;
    for (node /= 2; node >= 1; node /= 2)
        m_tree[node] = std::max(m_tree[2 * node], m_tree[2 * node + 1]);
}

std::size_t FirstAtLeastIndex::firstAtLeast(std::size_t from, std::uint16_t limit) const
{
    if (from >= m_size)
        return m_size;
    std::size_t node = m_span + from;
    // Up from the leaf until a right sibling, all past `from`, reaches the
    // limit; then down to its first leaf that does.
    while (m_tree[node] < limit) {
        // An odd node is a right child or the root, so nothing lies to its right under its parent.
        // For values 3, 1, 2, 7, from 0 and limit 5, node 4 climbs to 2, steps to 3 and descends
        // to leaf 7, position 3.
        while (node % 2 == 1 || m_tree[node + 1] < limit) {
            if (node == 1)
                return m_size;
            node /= 2;
        }
        ++node;
    }
    while (node < m_span)
        node = m_tree[2 * node] >= limit ? 2 * node : 2 * node + 1;
    return node - m_span;
}

}  // namespace pst::ndb
