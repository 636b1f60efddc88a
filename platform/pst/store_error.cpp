/*
 * Formats numbers through snprintf, in lowercase and without padding, so 255 gives 0xff.
 */
#include "platform/pst/store_error.h"

#include <cstdio>

namespace pst {

std::string hex(std::uint64_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

}  // namespace pst
