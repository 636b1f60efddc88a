#pragma once
// BID (MS-PST 2.2.2.2): block and page ids. Bit 0 is reserved and ignored in
// lookups; bit 1 marks an internal block (a data or subnode tree).

#include <cstdint>

namespace pst::ndb {

struct BlockId {
    std::uint64_t value = 0;

    constexpr BlockId() = default;
    constexpr explicit BlockId(std::uint64_t raw) : value(raw) {}

    constexpr bool isNull() const { return value == 0; }
    constexpr bool isInternal() const { return (value & 2) != 0; }
    // The id as B-tree keys compare it.
    constexpr std::uint64_t key() const { return value & ~std::uint64_t{1}; }

    friend constexpr auto operator<=>(const BlockId&, const BlockId&) = default;
};

// Block ids advance by 4 (bit 0 reserved, bit 1 the internal flag).
inline constexpr std::uint64_t kBlockIdStep = 4;
inline constexpr std::uint64_t kInternalFlag = 2;

}  // namespace pst::ndb
