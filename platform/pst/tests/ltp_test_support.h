#pragma once
// Helpers shared by the tests of the lists, tables and properties layer.

#include "platform/pst/ltp/property_context.h"

#include <cstdint>

namespace pst::ltp::testing {

// Hands out NIDs of type NID_TYPE_LTP, as the store's counter would.
class SubnodeIds {
public:
    // Starts far above the ids Outlook's files use, so that new ids never
    // meet the subnodes of a node read from one.
    explicit SubnodeIds(std::uint32_t firstIndex = 0x100000) : m_next(firstIndex) {}
    SubnodeIdSource source()
    {
        return [this] { return (m_next++ << 5) | 0x1F; };
    }

private:
    std::uint32_t m_next;
};

// n bytes of a pattern that differs by position and seed.
inline Bytes patternBytes(std::size_t n, unsigned seed = 0)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::byte>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return b;
}

}  // namespace pst::ltp::testing
