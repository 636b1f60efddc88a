#include "platform/system/local_time_zone.h"

#include <cstdlib>

namespace sys {

void keepLocalTimeZoneForTheRun()
{
    // The leading colon: a zone file, as the C library reads when TZ is unset.
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace sys
