#pragma once
// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC, the time form of
// every PST time property.

#include <cstdint>
#include <optional>

namespace pst::messaging {

std::uint64_t currentFileTime();

// The FILETIME of a time in milliseconds since 1970-01-01 UTC.
std::uint64_t fileTimeOfUnixMs(std::int64_t unixMs);

// Milliseconds since 1970-01-01 UTC; none for 0 ("no time") and for values
// past 9999-12-31 (Outlook writes 0x7FFFFFFF... style "never" values).
std::optional<std::int64_t> unixMsOfFileTime(std::uint64_t fileTime);

}  // namespace pst::messaging
