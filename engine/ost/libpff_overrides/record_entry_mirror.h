#pragma once
// libpff 20180714's record entry as its shared library lays it out, for the
// engine's own look at what the public interface does not tell: whether an
// entry's value could be read, and (streamed_value_data.cpp) where its bytes
// are. Read only with checkedLibpffRelease().

#include "engine/ost/libpff_api.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace engine {

// libpff_internal_record_entry_t of libpff 20180714 (libpff_record_entry.h).
struct RecordEntry {
    std::uint8_t format;
    union {
        struct {
            std::uint32_t entryType;
            std::uint32_t valueType;
        } mapi;
        std::uint8_t guid[16];
        std::uint64_t secure4;
    } identifier;
    std::uint8_t* valueData;
    std::size_t valueDataSize;
    off64_t valueDataOffset;
    void* nameToIdMapEntry;
    int asciiCodepage;
    std::uint8_t flags;
};

// The layout as the release's compiler lays it out on LP64 Linux.
static_assert(offsetof(RecordEntry, valueData) == 24 && offsetof(RecordEntry, flags) == 60 &&
              sizeof(RecordEntry) == 64);

// Set by libpff when the value is kept in a sub node that is not there or
// cannot be read; the entry then holds an empty value.
inline constexpr std::uint8_t kRecordEntryDataMissing = 0x01;

inline RecordEntry* mirror(libpff_record_entry_t* entry)
{
    return reinterpret_cast<RecordEntry*>(entry);
}

}  // namespace engine
