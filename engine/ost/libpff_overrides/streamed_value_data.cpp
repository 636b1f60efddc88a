// The engine's definitions of the libpff record entry functions that set, read,
// clone and free a value's data (see streamed_value_data.h), and of
// libfdata_list_free. A value held block by block keeps value_data null and
// value_data_size at the value's size, a state the library never leaves an
// entry in; its blocks are read through a descriptor data stream over the
// block list libpff built to read the value (kept from the free that follows
// the value's setting), with a small cache of its own.

#include "engine/ost/libpff_overrides/streamed_value_data.h"

#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/libpff_overrides/record_entry_mirror.h"
#include "platform/mapi_tags/property_type_traits.h"

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

// libpff 20180714's internals, all exported by its shared library; the
// library's opaque types are intptr_t, as in its public headers.
extern "C" {
int libpff_record_entry_set_value_data_from_list(libpff_record_entry_t* record_entry, intptr_t* file_io_handle,
                                                 intptr_t* value_data_list, intptr_t* value_data_cache,
                                                 libpff_error_t** error);
int libpff_record_entry_clone(libpff_record_entry_t** destination, libpff_record_entry_t* source,
                              libpff_error_t** error);
int libpff_internal_record_entry_free(libpff_record_entry_t** record_entry, libpff_error_t** error);

int libpff_descriptor_data_stream_initialize(intptr_t** stream, intptr_t* list, intptr_t* cache, std::uint8_t flags,
                                             libpff_error_t** error);

int libfdata_list_free(intptr_t** list, libpff_error_t** error);
int libfdata_list_get_size(intptr_t* list, std::uint64_t* size, libpff_error_t** error);
int libfcache_cache_initialize(intptr_t** cache, int maximum_cache_entries, libpff_error_t** error);
int libfcache_cache_free(intptr_t** cache, libpff_error_t** error);
int libfdata_stream_free(intptr_t** stream, libpff_error_t** error);
ssize_t libfdata_stream_read_buffer_at_offset(intptr_t* stream, intptr_t* file_io_handle, std::uint8_t* buffer,
                                              std::size_t buffer_size, off64_t offset, std::uint8_t read_flags,
                                              libpff_error_t** error);
void libcerror_error_set(libpff_error_t** error, int domain, int code, const char* format, ...);
}

namespace engine {

namespace {

constexpr std::uint8_t kFormatMapiProperty = 1;
constexpr std::uint8_t kStreamDataHandleManaged = 1;
// Blocks of the value kept decoded at a time: reads go forward, so the one
// being read and the one before it.
constexpr int kCachedBlocks = 2;
constexpr int kErrorDomainMemory = static_cast<int>('m');
constexpr int kErrorDomainIo = static_cast<int>('I');
constexpr int kErrorMemoryInsufficient = 1;
constexpr int kErrorIoReadFailed = 4;

// A value's block list and the file it is read from; shared by an entry and
// its clones, each of which keeps its own read offset. Takes the stream;
// borrows the file's handle, and the stream libpff's file state, which reads
// need open, as the library's own reads of the item's values do (freeing
// needs neither).
class BlockStream {
public:
    BlockStream(intptr_t* stream, intptr_t* file) : m_stream(stream), m_file(file) {}
    ~BlockStream() { libfdata_stream_free(&m_stream, nullptr); }
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;

    // Reads `size` bytes from `offset`, which the caller keeps inside the value.
    bool read(std::uint8_t* buffer, std::size_t size, off64_t offset, libpff_error_t** error)
    {
        const std::lock_guard lock(m_mutex);
        while (size > 0) {
            const ssize_t got = libfdata_stream_read_buffer_at_offset(m_stream, m_file, buffer, size, offset, 0, error);
            if (got <= 0) {
                if (got == 0)
                    libcerror_error_set(error, kErrorDomainIo, kErrorIoReadFailed,
                                        "%s: value data ends before its size.", "libpff_record_entry_read_buffer");
                return false;
            }
            buffer += got;
            offset += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    std::mutex m_mutex;
    intptr_t* m_stream;
    intptr_t* m_file;
};

class Registry {
public:
    void add(libpff_record_entry_t* entry, std::shared_ptr<BlockStream> blocks)
    {
        const std::lock_guard lock(m_mutex);
        m_values[entry] = std::move(blocks);
        ++m_total;
    }
    std::shared_ptr<BlockStream> find(libpff_record_entry_t* entry)
    {
        const RecordEntry* e = mirror(entry);
        if (e->valueData || e->valueDataSize == 0)
            return nullptr;
        const std::lock_guard lock(m_mutex);
        const auto it = m_values.find(entry);
        return it == m_values.end() ? nullptr : it->second;
    }
    void remove(libpff_record_entry_t* entry)
    {
        std::shared_ptr<BlockStream> dropped;  // freed outside the lock
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_values.find(entry); it != m_values.end()) {
            dropped = std::move(it->second);
            m_values.erase(it);
        }
    }
    std::size_t held()
    {
        const std::lock_guard lock(m_mutex);
        return m_values.size();
    }
    std::size_t total()
    {
        const std::lock_guard lock(m_mutex);
        return m_total;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<libpff_record_entry_t*, std::shared_ptr<BlockStream>> m_values;
    std::size_t m_total = 0;
};

Registry& registry()
{
    static Registry* const instance = new Registry;  // outlives every libpff handle freed at exit
    return *instance;
}

using SetFromListFunction = decltype(&libpff_record_entry_set_value_data_from_list);
using ReadBufferFunction = decltype(&libpff_record_entry_read_buffer);
using CloneFunction = decltype(&libpff_record_entry_clone);
using FreeFunction = decltype(&libpff_internal_record_entry_free);

bool served()
{
    static const bool checked = checkedLibpffRelease() &&
                                libraryDefinition<SetFromListFunction>(
                                    "libpff_record_entry_set_value_data_from_list") &&
                                libraryDefinition<ReadBufferFunction>("libpff_record_entry_read_buffer") &&
                                libraryDefinition<CloneFunction>("libpff_record_entry_clone") &&
                                libraryDefinition<FreeFunction>("libpff_internal_record_entry_free") &&
                                libraryDefinition<decltype(&libfdata_list_free)>("libfdata_list_free");
    return checked;
}

// The list libpff built to read the value, which its caller frees right after
// the value is set: kept instead, for this thread's next libfdata_list_free
// of it to leave alone.
thread_local intptr_t* keptList = nullptr;

// A descriptor data stream over the list, owning it and a small cache of
// its own; null on failure, the list left to the caller.
intptr_t* streamOver(intptr_t* list)
{
    intptr_t* cache = nullptr;
    if (libfcache_cache_initialize(&cache, kCachedBlocks, nullptr) != 1)
        return nullptr;
    intptr_t* stream = nullptr;
    if (libpff_descriptor_data_stream_initialize(&stream, list, cache, kStreamDataHandleManaged, nullptr) != 1) {
        libfcache_cache_free(&cache, nullptr);
        return nullptr;
    }
    keptList = list;
    return stream;
}

}  // namespace

std::size_t streamedValuesHeld()
{
    return registry().held();
}
std::size_t streamedValuesTotal()
{
    return registry().total();
}

bool wholeValueReady(libpff_record_entry_t* entry, libpff_error_t** error)
{
    if (!entry || !served())
        return true;
    const std::shared_ptr<BlockStream> blocks = registry().find(entry);
    if (!blocks)
        return true;
    RecordEntry* e = mirror(entry);
    // The library frees value_data with free().
    auto* data = static_cast<std::uint8_t*>(std::malloc(e->valueDataSize));
    if (!data) {
        libcerror_error_set(error, kErrorDomainMemory, kErrorMemoryInsufficient, "%s: unable to create value data.",
                            "libpff_record_entry_get_data");
        return false;
    }
    if (!blocks->read(data, e->valueDataSize, 0, error)) {
        std::free(data);
        return false;
    }
    e->valueData = data;
    registry().remove(entry);
    return true;
}

}  // namespace engine

extern "C" int libpff_record_entry_set_value_data_from_list(libpff_record_entry_t* record_entry,
                                                            intptr_t* file_io_handle, intptr_t* value_data_list,
                                                            intptr_t* value_data_cache, libpff_error_t** error)
{
    using namespace engine;
    static const auto library = libraryDefinition<SetFromListFunction>("libpff_record_entry_set_value_data_from_list");
    if (!served() || !record_entry || !file_io_handle || !value_data_list)
        return library(record_entry, file_io_handle, value_data_list, value_data_cache, error);
    RecordEntry* e = mirror(record_entry);
    // Read again while held block by block: the library keeps the value it has.
    if (registry().find(record_entry))
        return 1;
    std::uint64_t size = 0;
    if (e->valueData || e->format != kFormatMapiProperty ||
        e->identifier.mapi.valueType != mapi::typeCode(mapi::PropertyType::Binary) ||
        libfdata_list_get_size(value_data_list, &size, nullptr) != 1 || size <= kStreamedValueThreshold ||
        size > static_cast<std::uint64_t>(SSIZE_MAX))
        return library(record_entry, file_io_handle, value_data_list, value_data_cache, error);
    intptr_t* stream = streamOver(value_data_list);
    if (!stream)
        return library(record_entry, file_io_handle, value_data_list, value_data_cache, error);
    registry().add(record_entry, std::make_shared<BlockStream>(stream, file_io_handle));
    e->valueDataSize = static_cast<std::size_t>(size);
    return 1;
}

// As the library's: reads from the value's offset, at most to its end, and
// moves the offset on.
extern "C" ssize_t libpff_record_entry_read_buffer(libpff_record_entry_t* record_entry, uint8_t* buffer,
                                                   size_t buffer_size, libpff_error_t** error)
{
    using namespace engine;
    static const auto library = libraryDefinition<ReadBufferFunction>("libpff_record_entry_read_buffer");
    std::shared_ptr<BlockStream> blocks;
    if (served() && record_entry && buffer && buffer_size <= static_cast<size_t>(SSIZE_MAX))
        blocks = registry().find(record_entry);
    if (!blocks || mirror(record_entry)->valueDataOffset < 0)
        return library(record_entry, buffer, buffer_size, error);
    RecordEntry* e = mirror(record_entry);
    if (e->valueDataOffset >= static_cast<off64_t>(e->valueDataSize))
        return 0;
    const std::size_t left = e->valueDataSize - static_cast<std::size_t>(e->valueDataOffset);
    const std::size_t size = std::min(buffer_size, left);
    if (!blocks->read(buffer, size, e->valueDataOffset, error))
        return -1;
    e->valueDataOffset += static_cast<off64_t>(size);
    return static_cast<ssize_t>(size);
}

// The library's clone copies value_data; a clone of a value held block by
// block shares its blocks.
extern "C" int libpff_record_entry_clone(libpff_record_entry_t** destination, libpff_record_entry_t* source,
                                         libpff_error_t** error)
{
    using namespace engine;
    static const auto library = libraryDefinition<CloneFunction>("libpff_record_entry_clone");
    std::shared_ptr<BlockStream> blocks;
    if (served() && source)
        blocks = registry().find(source);
    const int result = library(destination, source, error);
    if (result == 1 && blocks && destination && *destination) {
        registry().add(*destination, blocks);
        mirror(*destination)->valueDataSize = mirror(source)->valueDataSize;
    }
    return result;
}

extern "C" int libpff_internal_record_entry_free(libpff_record_entry_t** record_entry, libpff_error_t** error)
{
    using namespace engine;
    static const auto library = libraryDefinition<FreeFunction>("libpff_internal_record_entry_free");
    if (served() && record_entry && *record_entry && registry().find(*record_entry))
        registry().remove(*record_entry);
    return library(record_entry, error);
}

// The library's own, except for the list just taken by
// libpff_record_entry_set_value_data_from_list, which its caller frees next.
extern "C" int libfdata_list_free(intptr_t** list, libpff_error_t** error)
{
    using ListFreeFunction = decltype(&libfdata_list_free);
    static const auto library = engine::libraryDefinition<ListFreeFunction>("libfdata_list_free");
    if (list && *list && *list == engine::keptList) {
        engine::keptList = nullptr;
        *list = nullptr;
        return 1;
    }
    return library(list, error);
}
