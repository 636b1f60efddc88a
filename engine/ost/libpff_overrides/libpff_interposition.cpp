/*
 * Gates the overrides on an exact match of libpff's runtime version string.
 */
#include "engine/ost/libpff_overrides/libpff_interposition.h"

#include "engine/ost/libpff_api.h"

#include <cstring>

namespace engine {

bool checkedLibpffRelease()
{
    // Initialised once, even when several threads arrive together.
    static const bool checked = std::strcmp(libpff_get_version(), "20180714") == 0;
    return checked;
}

}  // namespace engine
