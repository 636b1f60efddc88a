#pragma once
// Attachment data for benchmarks: a byte pattern handed out in 64 KiB
// pieces, as the converter streams an attachment to the store.

#include "platform/pst/messaging/message_draft.h"

#include <algorithm>
#include <cstdint>

namespace bench {

class PatternData final : public pst::messaging::DataSource {
public:
    explicit PatternData(std::uint64_t size) : m_left(size) {}
    std::optional<std::size_t> read(std::span<std::byte> buffer) override
    {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), 65536, m_left}));
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<std::byte>((m_left - i) * 131);
        m_left -= n;
        return n;
    }

private:
    std::uint64_t m_left;
};

}  // namespace bench
