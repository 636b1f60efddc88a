#pragma once
// The packed form of a variable-size multi-valued property (PtypMultipleString,
// PtypMultipleString8, PtypMultipleBinary; [MS-PST] 2.3.3.4.2): a 32-bit
// count, that many 32-bit offsets from the start of the value, then the items
// back to back, each ending where the next begins.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapi {

// Where one item stands in the value's bytes.
struct ValueItem {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// The items of one value, or why its bytes are not a packed list of items.
struct VariableItems {
    enum class Fault {
        None,
        NoCount,        // shorter than the count
        CountTooLarge,  // the count's offsets do not fit the bytes
        ItemOutside,    // an item's offsets point outside the value or go backwards
    };
    Fault fault = Fault::None;
    std::uint32_t count = 0;       // as stored (set from NoCount on)
    std::size_t faultItem = 0;     // ItemOutside: which item
    std::size_t faultOffset = 0;   // ItemOutside: where it begins
    std::vector<ValueItem> items;  // Fault::None: every item in order

    bool ok() const { return fault == Fault::None; }
};

inline VariableItems splitVariableItems(const void* value, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(value);
    const auto u32 = [bytes](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    };
    VariableItems out;
    if (size < 4) {
        out.fault = VariableItems::Fault::NoCount;
        return out;
    }
    out.count = u32(0);
    if (out.count > (size - 4) / 4) {
        out.fault = VariableItems::Fault::CountTooLarge;
        return out;
    }
    const std::size_t itemsStart = 4 + 4 * std::size_t{out.count};
    out.items.reserve(out.count);
    for (std::size_t i = 0; i < out.count; ++i) {
        const std::size_t begin = u32(4 + 4 * i);
        const std::size_t end = i + 1 < out.count ? u32(8 + 4 * i) : size;
        if (begin < itemsStart || begin > end || end > size) {
            out.fault = VariableItems::Fault::ItemOutside;
            out.faultItem = i;
            out.faultOffset = begin;
            out.items.clear();
            return out;
        }
        out.items.push_back({begin, end - begin});
    }
    return out;
}

}  // namespace mapi
