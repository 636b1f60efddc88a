/*
 * Converts the system clock and Unix milliseconds to FILETIME ticks, and ticks back to
 * milliseconds, by shifting between the two epochs.
 */
#include "platform/pst/messaging/file_time.h"

#include <chrono>

namespace pst::messaging {

namespace {

// 1601-01-01 to 1970-01-01 in 100 ns intervals.
constexpr std::uint64_t kEpochOffset = 116444736000000000ull;
constexpr std::uint64_t kTicksPerMs = 10000;
// 9999-12-31 23:59:59.999 UTC.
constexpr std::int64_t kLastUnixMs = 253402300799999LL;

}  // namespace

std::uint64_t currentFileTime()
{
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return kEpochOffset +
           static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100);
}

std::uint64_t fileTimeOfUnixMs(std::int64_t unixMs)
{
    // A negative time wraps in the unsigned product and the sum wraps it back: -1 gives
    // kEpochOffset - 10000.
    return kEpochOffset + static_cast<std::uint64_t>(unixMs) * kTicksPerMs;
}

std::optional<std::int64_t> unixMsOfFileTime(std::uint64_t fileTime)
{
    if (fileTime == 0)
        return std::nullopt;
    // Dividing before the casts keeps both operands within int64 range; times before 1970 come out
    // negative.
    const std::int64_t ms = static_cast<std::int64_t>(fileTime / kTicksPerMs) -
                            static_cast<std::int64_t>(kEpochOffset / kTicksPerMs);
    if (ms > kLastUnixMs)
        return std::nullopt;
    return ms;
}

}  // namespace pst::messaging
