#pragma once
// Date-times as the store keeps them: FILETIME (100 ns since 1601-01-01 UTC).

#include <QDateTime>

#include <cstdint>

namespace rdo {

// The FILETIME of a date-time; 0 ("no time") for an invalid one.
std::uint64_t fileTimeOf(const QDateTime& time);

// The UTC date-time of a FILETIME; invalid for 0 and for values past the
// year 9999 (Outlook's "never").
QDateTime utcOfFileTime(std::uint64_t fileTime);

}  // namespace rdo
