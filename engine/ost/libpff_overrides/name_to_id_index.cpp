// The name-to-id map look-up answered from an index of each list (see
// libpff_overrides.h).

#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/pff_handles.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

// libpff's lists, their elements and its name-to-id map entries, opaque here:
// the library's public header declares none of the functions below.
using List = struct tarvel_libcdata_list;
using ListElement = struct tarvel_libcdata_list_element;
using MapEntry = struct tarvel_libpff_internal_name_to_id_map_entry;
using ValueFree = int (*)(intptr_t** value, libpff_error_t** error);

extern "C" {
// The library's own definitions, which ours take precedence over.
int libpff_name_to_id_map_entry_get_entry_by_identifier(List* list, std::uint32_t identifier, MapEntry** entry,
                                                        libpff_error_t** error);
int libcdata_list_empty(List* list, ValueFree valueFree, libpff_error_t** error);
int libcdata_list_free(List** list, ValueFree valueFree, libpff_error_t** error);

// Exported by libpff (its embedded libcdata) and used as they are.
int libcdata_list_get_number_of_elements(List* list, int* count, libpff_error_t** error);
int libcdata_list_get_first_element(List* list, ListElement** element, libpff_error_t** error);
int libcdata_list_get_last_element(List* list, ListElement** element, libpff_error_t** error);
int libcdata_list_element_get_value(ListElement* element, intptr_t** value, libpff_error_t** error);
int libcdata_list_element_get_next_element(ListElement* element, ListElement** next, libpff_error_t** error);
}

namespace engine {

namespace {

using LookUpFunction = decltype(&libpff_name_to_id_map_entry_get_entry_by_identifier);
using EmptyFunction = decltype(&libcdata_list_empty);
using FreeFunction = decltype(&libcdata_list_free);

LookUpFunction libraryLookUp()
{
    static const LookUpFunction function = libraryDefinition<LookUpFunction>(
        "libpff_name_to_id_map_entry_get_entry_by_identifier");
    return function;
}

EmptyFunction libraryEmpty()
{
    static const EmptyFunction function = libraryDefinition<EmptyFunction>("libcdata_list_empty");
    return function;
}

FreeFunction libraryFree()
{
    static const FreeFunction function = libraryDefinition<FreeFunction>("libcdata_list_free");
    return function;
}

// The checked release: its look-up walks the list from the first element for
// at most the list's count of elements, stops at a missing element, skips
// elements without a value and answers the first entry whose identifier (the
// entry's first member, a 32-bit number) matches.
bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && libraryLookUp() != nullptr && libraryEmpty() != nullptr &&
                                libraryFree() != nullptr;
    return checked;
}

std::uint32_t identifierOf(const MapEntry* entry)
{
    std::uint32_t identifier = 0;
    std::memcpy(&identifier, entry, sizeof identifier);
    return identifier;
}

// Where a list stands: an index built at another standing is stale.
struct Standing {
    int count = -1;
    ListElement* first = nullptr;
    ListElement* last = nullptr;
    friend bool operator==(const Standing&, const Standing&) = default;
};

bool standingOf(List* list, Standing& standing)
{
    ErrorSlot error;
    return libcdata_list_get_number_of_elements(list, &standing.count, error.out()) == 1 &&
           libcdata_list_get_first_element(list, &standing.first, error.out()) == 1 &&
           libcdata_list_get_last_element(list, &standing.last, error.out()) == 1;
}

struct MapIndex {
    Standing standing;
    bool usable = false;
    std::unordered_map<std::uint32_t, MapEntry*> entries;  // the first entry with each identifier

    void build(const Standing& now)
    {
        standing = now;
        usable = false;
        entries.clear();
        entries.reserve(static_cast<std::size_t>(now.count > 0 ? now.count : 0));
        ErrorSlot error;
        ListElement* element = now.first;
        // A missing element ends the walk; what lies behind it is not found.
        for (int i = 0; i < now.count && element; ++i) {
            intptr_t* value = nullptr;
            ListElement* next = nullptr;
            // The walk fails where libcdata does; only it can say so.
            if (libcdata_list_element_get_value(element, &value, error.out()) != 1 ||
                libcdata_list_element_get_next_element(element, &next, error.out()) != 1) {
                entries.clear();
                return;
            }
            if (value) {
                auto* entry = reinterpret_cast<MapEntry*>(value);
                entries.try_emplace(identifierOf(entry), entry);
            }
            element = next;
        }
        usable = true;
    }
};

// Never destroyed: libpff may free its lists while static objects go away.
struct Registry {
    std::mutex mutex;
    std::unordered_map<List*, MapIndex> indexes;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

std::atomic<std::size_t> g_answered{0};
std::atomic<std::size_t> g_indexes{0};  // lists indexed now: frees pay for the registry only when some are
thread_local bool t_walk = false;

constexpr int kWalkDecides = -2;

int lookUp(List* list, std::uint32_t identifier, MapEntry** entry)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    Standing now;
    if (!standingOf(list, now))
        return kWalkDecides;
    auto [it, added] = r.indexes.try_emplace(list);
    if (added)
        g_indexes.fetch_add(1, std::memory_order_relaxed);
    MapIndex& index = it->second;
    if (added || index.standing != now)
        index.build(now);
    if (!index.usable)
        return kWalkDecides;
    g_answered.fetch_add(1, std::memory_order_relaxed);
    const auto found = index.entries.find(identifier);
    if (found == index.entries.end())
        return 0;
    *entry = found->second;
    return 1;
}

void forget(List* list)
{
    if (!list || g_indexes.load(std::memory_order_relaxed) == 0)
        return;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (r.indexes.erase(list) != 0)
        g_indexes.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

std::size_t nameToIdLookUpsAnswered()
{
    return g_answered.load(std::memory_order_relaxed);
}

std::size_t nameToIdMapsIndexed()
{
    return g_indexes.load(std::memory_order_relaxed);
}

NameToIdWalkScope::NameToIdWalkScope() : m_outer(!t_walk)
{
    t_walk = true;
}

NameToIdWalkScope::~NameToIdWalkScope()
{
    if (m_outer)
        t_walk = false;
}

}  // namespace engine

extern "C" {

int libpff_name_to_id_map_entry_get_entry_by_identifier(List* list, std::uint32_t identifier, MapEntry** entry,
                                                        libpff_error_t** error)
{
    // The walk's own answers without a list or a result slot are its to give.
    if (list && entry && !engine::t_walk && engine::checkedLibrary()) {
        *entry = nullptr;
        const int answer = engine::lookUp(list, identifier, entry);
        if (answer != engine::kWalkDecides)
            return answer;
    }
    return engine::libraryLookUp()(list, identifier, entry, error);
}

int libcdata_list_empty(List* list, ValueFree valueFree, libpff_error_t** error)
{
    engine::forget(list);
    return engine::libraryEmpty()(list, valueFree, error);
}

int libcdata_list_free(List** list, ValueFree valueFree, libpff_error_t** error)
{
    if (list)
        engine::forget(*list);
    return engine::libraryFree()(list, valueFree, error);
}

}  // extern "C"
