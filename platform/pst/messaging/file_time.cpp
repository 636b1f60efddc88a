#include "platform/pst/messaging/file_time.h"

#include <chrono>

namespace pst::messaging {

std::uint64_t currentFileTime()
{
    // 1601-01-01 to 1970-01-01 in 100 ns intervals.
    constexpr std::uint64_t kEpochOffset = 116444736000000000ull;
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return kEpochOffset + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100);
}

}  // namespace pst::messaging
