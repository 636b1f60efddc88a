#pragma once
// Small values by position, with the first position at or after a start
// whose value reaches a limit found in logarithmic time: a max tree over a
// power-of-two span that doubles as values are added. The allocation map
// keeps one value per section in it, so that a search for free space passes
// over the sections that cannot hold it without looking at each.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pst::ndb {

class FirstAtLeastIndex {
public:
    std::size_t size() const { return m_size; }
    std::uint16_t operator[](std::size_t i) const { return m_tree[m_span + i]; }
    void push_back(std::uint16_t value);
    void set(std::size_t i, std::uint16_t value);
    // The first position from `from` on whose value is `limit` or more,
    // size() when none is; `limit` is at least 1.
    std::size_t firstAtLeast(std::size_t from, std::uint16_t limit) const;

private:
    std::size_t m_size = 0;
    std::size_t m_span = 0;
    // Node i holds the larger of nodes 2i and 2i + 1; the leaves are at
    // m_span + i, those past m_size at 0.
    std::vector<std::uint16_t> m_tree;
};

}  // namespace pst::ndb
