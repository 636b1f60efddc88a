#pragma once
// Millisecond tick counts of the running system, the Linux form of the
// Windows tick counters: both count from the same fixed point (the monotonic
// clock), so they never jump with the wall clock. The 32-bit count wraps after
// about 49.7 days, as the Windows one does.

#include <cstdint>

namespace sys {

std::uint32_t tickCount();
std::uint64_t tickCount64();

}  // namespace sys
