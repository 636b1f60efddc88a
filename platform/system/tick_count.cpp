/*
 * Turns the monotonic clock's seconds and nanoseconds into whole milliseconds; the short count is
 * the low 32 bits of the long one.
 */
#include "platform/system/tick_count.h"

#include <ctime>

namespace sys {

std::uint64_t tickCount64()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Fractions are cut off: 12 s and 345678901 ns give 12345.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::uint32_t tickCount()
{
    return static_cast<std::uint32_t>(tickCount64());
}

}  // namespace sys
