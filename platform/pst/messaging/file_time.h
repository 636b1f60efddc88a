#pragma once
// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC, the time form of
// every PST time property.

#include <cstdint>

namespace pst::messaging {

std::uint64_t currentFileTime();

}  // namespace pst::messaging
