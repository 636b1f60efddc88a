/*
 * Reads a record entry's missing-data flag and code page straight from its mirrored layout.
 */
#include "engine/ost/libpff_overrides/record_entry_mirror.h"

#include "engine/ost/libpff_overrides/libpff_overrides.h"

namespace engine {

bool valueDataMissing(libpff_record_entry_t* entry)
{
    // False also covers a null entry or an unchecked release, where flags stays unread.
    return entry && checkedLibpffRelease() && (mirror(entry)->flags & kRecordEntryDataMissing) != 0;
}

int recordEntryCodePage(libpff_record_entry_t* entry)
{
    return entry && checkedLibpffRelease() ? mirror(entry)->asciiCodepage : 0;
}

}  // namespace engine
