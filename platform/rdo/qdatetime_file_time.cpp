/*
 * Converts between QDateTime and FILETIME through milliseconds since 1970, which carry no zone; an
 * invalid date-time becomes 0, and a FILETIME without such a count becomes invalid.
 */
#include "platform/rdo/qdatetime_file_time.h"

#include "platform/pst/messaging/file_time.h"

#include <QTimeZone>

namespace rdo {

std::uint64_t fileTimeOf(const QDateTime& time)
{
    return time.isValid() ? pst::messaging::fileTimeOfUnixMs(time.toMSecsSinceEpoch()) : 0;
}

QDateTime utcOfFileTime(std::uint64_t fileTime)
{
    const auto ms = pst::messaging::unixMsOfFileTime(fileTime);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()) : QDateTime();
}

}  // namespace rdo
