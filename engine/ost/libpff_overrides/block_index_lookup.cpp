// Look-ups in a store's block index that keep no memory behind.
//
// libpff finds a block's file offset and size by walking the store's block
// B-tree through a tree of its own, and every index entry the walk reaches
// stays in that tree until the file is closed: a conversion reaches every
// block of the store, so libpff's memory grows with the store (some 6 KB per
// converted mail). This unit defines libpff's block index look-up in place of
// the library's (through the dynamic linker): it walks the same pages along
// the same path, read through the library's own bounded page cache, and keeps
// only the entries of the branch pages (some one in twenty of the index) and
// those it hands out. What it cannot answer exactly as the
// library would (another libpff release, a recovered index, a page that is
// not what its parent says, an identifier not in the index) goes to the
// library's own function, so every answer is the one libpff's walk gives.

#include "engine/ost/libpff_overrides/libpff_overrides.h"

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/pff_handles.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// libpff 20180714's structures, as far as the walk reads them. Opaque where
// it only passes them on.
using OffsetsIndex = struct tarvel_libpff_offsets_index;
using FileIoHandle = struct tarvel_libbfio_handle;
using IndexNodes = struct tarvel_libfdata_vector;
using IndexNodeCache = struct tarvel_libfcache_cache;

namespace {

struct LibpffOffsetsIndex {
    struct LibpffIoHandle* ioHandle;
    void* indexTree;
    void* recoveredIndexTree;
    void* indexCache;
};

struct LibpffIoHandle {
    IndexNodes* indexNodesVector;
    IndexNodeCache* indexNodesCache;
    std::uint64_t fileSize;
    std::uint8_t encryptionType;
    std::uint8_t forceDecryption;
    std::uint8_t fileType;
};

// One page of the index as libpff has read and checked it.
struct LibpffIndexNode {
    std::uint8_t* data;
    std::size_t dataSize;
    std::uint8_t type;
    std::uint8_t level;
    std::uint16_t numberOfEntries;
    std::uint16_t maximumNumberOfEntries;
    std::uint8_t entrySize;
    std::uint8_t* entriesData;
    std::uint16_t maximumEntriesDataSize;
    std::uint64_t backPointer;
    std::uint32_t storedChecksum;
};

// libpff_index_value_t with the members of a block index leaf; the union
// it ends in is 24 bytes.
struct LibpffBlockIndexValue {
    std::uint64_t identifier;
    std::int64_t fileOffset;
    std::uint32_t dataSize;
    std::uint16_t referenceCount;
    std::uint8_t rest[10];
};
static_assert(sizeof(LibpffBlockIndexValue) == 32 && offsetof(LibpffBlockIndexValue, fileOffset) == 8 &&
              offsetof(LibpffBlockIndexValue, dataSize) == 16 && offsetof(LibpffBlockIndexValue, referenceCount) == 20);

}  // namespace

extern "C" {
// The library's own definitions, which ours take precedence over.
int libpff_offsets_index_set_root_node(OffsetsIndex* index, off64_t rootOffset, std::uint64_t rootBackPointer,
                                       std::uint8_t recovered, libpff_error_t** error);
int libpff_offsets_index_free(OffsetsIndex** index, libpff_error_t** error);
int libpff_offsets_index_get_index_value_by_identifier(OffsetsIndex* index, FileIoHandle* file,
                                                       std::uint64_t identifier, std::uint8_t recovered,
                                                       int recoveredValueIndex, void** value, libpff_error_t** error);

// Exported by libpff's embedded libfdata and used as it is.
int libfdata_vector_get_element_value_at_offset(IndexNodes* vector, intptr_t* file, IndexNodeCache* cache,
                                                off64_t offset, off64_t* elementDataOffset, intptr_t** value,
                                                std::uint8_t readFlags, libpff_error_t** error);
}

namespace engine {

namespace {

constexpr std::uint8_t kBlockIndexPage = 0x80;                // LIBPFF_INDEX_TYPE_OFFSET, the page type
constexpr std::uint8_t kLeafLevel = 0;                        // LIBPFF_INDEX_NODE_LEVEL_LEAF
constexpr std::uint8_t kFileType32Bit = 32;                   // LIBPFF_FILE_TYPE_32BIT
constexpr std::uint8_t kFileType64Bit = 64;                   // LIBPFF_FILE_TYPE_64BIT
constexpr std::uint8_t kFileType64Bit4kPage = 65;             // LIBPFF_FILE_TYPE_64BIT_4K_PAGE
constexpr std::uint64_t kIdentifierMask = ~std::uint64_t(1);  // LIBPFF_OFFSET_INDEX_IDENTIFIER_MASK
constexpr int kMaxDepth = 16;                                 // far more levels than a store of any size has

using SetRootFunction = decltype(&libpff_offsets_index_set_root_node);
using FreeFunction = decltype(&libpff_offsets_index_free);
using LookUpFunction = decltype(&libpff_offsets_index_get_index_value_by_identifier);

SetRootFunction librarySetRoot()
{
    static const SetRootFunction function = libraryDefinition<SetRootFunction>("libpff_offsets_index_set_root_node");
    return function;
}

FreeFunction libraryFree()
{
    static const FreeFunction function = libraryDefinition<FreeFunction>("libpff_offsets_index_free");
    return function;
}

LookUpFunction libraryLookUp()
{
    static const LookUpFunction function = libraryDefinition<LookUpFunction>(
        "libpff_offsets_index_get_index_value_by_identifier");
    return function;
}

bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && librarySetRoot() && libraryFree() && libraryLookUp();
    return checked;
}

// An entry of a page: a branch's first key, child block identifier and child
// page offset, or a leaf's block identifier, offset, size and reference count.
struct Entry {
    std::uint64_t key = 0;
    std::uint64_t second = 0;  // branch: the child's block identifier; leaf: the file offset
    std::uint64_t third = 0;   // branch: the child's file offset; leaf: size and reference count
};

// A branch page as the walk first read it through libpff (the file does not
// change while it is open): the block identifier it carries, its entries up
// to the first that does not read, and how many of its first entries lead to
// pages that read as libpff expects. A look-up reads three or four pages, all
// but the leaf a branch that every look-up passes; each was read through
// libpff's page cache and its entries taken anew, the walk's largest cost.
// Branch pages are some one in twenty of a store's index pages, a few hundred
// kilobytes for the largest store; the leaves are not kept.
struct BranchPage {
    std::uint64_t backPointer = 0;
    std::uint16_t numberOfEntries = 0;
    std::vector<Entry> entries;
    std::uint16_t soundChildren = 0;
};

// What the walk knows of one open file's block index: the root page and
// the block identifier that page must carry, and the branch pages read.
struct IndexState {
    off64_t rootOffset = 0;
    std::uint64_t rootBackPointer = 0;
    std::mutex mutex;  // guards `branches`
    std::unordered_map<off64_t, BranchPage> branches;
};

class IndexStates {
public:
    void set(OffsetsIndex* index, off64_t rootOffset, std::uint64_t rootBackPointer)
    {
        auto state = std::make_unique<IndexState>();
        state->rootOffset = rootOffset;
        state->rootBackPointer = rootBackPointer;
        const std::lock_guard lock(m_mutex);
        m_states[index] = std::move(state);
    }
    void erase(OffsetsIndex* index)
    {
        const std::lock_guard lock(m_mutex);
        m_states.erase(index);
    }
    // Valid until the index is freed, which its own file's look-ups never overlap.
    IndexState* find(OffsetsIndex* index)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_states.find(index);
        return found == m_states.end() ? nullptr : found->second.get();
    }

private:
    std::mutex m_mutex;
    std::unordered_map<OffsetsIndex*, std::unique_ptr<IndexState>> m_states;
};

// Never destroyed: libpff may close a file while static objects go away.
IndexStates& states()
{
    static IndexStates* const instance = new IndexStates;
    return *instance;
}

// The values handed out. A caller reads the one it gets before it looks the
// next block up, as with the library's cache, whose values go as new ones
// come; a few are kept all the same.
LibpffBlockIndexValue* nextValueSlot()
{
    thread_local std::array<LibpffBlockIndexValue, 16> slots{};
    thread_local std::size_t next = 0;
    LibpffBlockIndexValue* slot = &slots[next];
    next = (next + 1) % slots.size();
    return slot;
}

thread_local BlockIndexCrossCheck* t_crossCheck = nullptr;

// A 4- or 8-byte little-endian number.
std::uint64_t readLittleEndian(const std::uint8_t* data, std::size_t bytes)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Loads of a size known here: a copy of a size known only at run time
        // was a string move, a third of the walk's time.
        if (bytes == 8) {
            std::uint64_t value = 0;
            std::memcpy(&value, data, 8);
            return value;
        }
        std::uint32_t value = 0;
        std::memcpy(&value, data, 4);
        return value;
    }
    std::uint64_t value = 0;
    for (std::size_t i = bytes; i-- > 0;)
        value = (value << 8) | data[i];
    return value;
}

// The entry's bytes where libpff_index_node_get_entry_data finds them, with
// its checks (read in the release's machine code: entries there, an index
// not above the page's maximum, an offset not beyond the entries' room);
// null where it fails. Taken here rather than called: every look-up reads
// some ten to a hundred entries, and the call was half their cost.
const std::uint8_t* entryData(const LibpffIndexNode* node, std::uint16_t index)
{
    if (!node->entriesData || index > node->maximumNumberOfEntries)
        return nullptr;
    const std::size_t offset = std::size_t{node->entrySize} * index;
    return offset > node->maximumEntriesDataSize ? nullptr : node->entriesData + offset;
}

std::optional<Entry> readEntry(const LibpffIndexNode* node, std::uint16_t index, std::uint8_t fileType)
{
    const std::uint8_t* data = entryData(node, index);
    if (!data)
        return std::nullopt;
    const std::size_t word = fileType == kFileType32Bit ? 4 : 8;
    const std::size_t needed = node->level == kLeafLevel ? 2 * word + 4 : 3 * word;
    if (node->entrySize < needed)
        return std::nullopt;
    Entry entry;
    entry.key = readLittleEndian(data, word);
    entry.second = readLittleEndian(data + word, word);
    entry.third = readLittleEndian(data + 2 * word, node->level == kLeafLevel ? 4 : word);
    return entry;
}

LibpffIndexNode* readPage(LibpffIoHandle* io, FileIoHandle* file, off64_t offset)
{
    ErrorSlot error;
    off64_t elementOffset = 0;
    LibpffIndexNode* node = nullptr;
    if (offset < 0 ||
        libfdata_vector_get_element_value_at_offset(io->indexNodesVector, reinterpret_cast<intptr_t*>(file),
                                                    io->indexNodesCache, offset, &elementOffset,
                                                    reinterpret_cast<intptr_t**>(&node), 0, error.out()) != 1 ||
        !node || node->type != kBlockIndexPage)
        return nullptr;
    return node;
}

// Whether the page a branch entry leads to reads as libpff requires before
// it takes the entry's sub-entries: a block index page that, when it is a
// branch holding entries, carries the entry's block identifier.
bool soundChild(LibpffIoHandle* io, FileIoHandle* file, const Entry& entry)
{
    const LibpffIndexNode* child = readPage(io, file, static_cast<off64_t>(entry.third));
    return child && (child->numberOfEntries == 0 || child->level == kLeafLevel || child->backPointer == entry.second);
}

// The leaf's first entry with the identifier, as readEntry reads each entry
// up to it: the page's bounds give the first entry that does not read, and
// the keys before it are compared where they lie (a look-up passes some ten
// entries of its leaf). nullopt when the identifier is not there or an entry
// before it does not read.
std::optional<LibpffBlockIndexValue> findInLeaf(const LibpffIndexNode* leaf, std::uint8_t fileType,
                                                std::uint64_t identifier)
{
    const std::size_t word = fileType == kFileType32Bit ? 4 : 8;
    if (!leaf->entriesData || leaf->entrySize < 2 * word + 4)
        return std::nullopt;
    const std::size_t readable = std::min({std::size_t{leaf->numberOfEntries},
                                           std::size_t{leaf->maximumNumberOfEntries} + 1,
                                           std::size_t{leaf->maximumEntriesDataSize} / leaf->entrySize + 1});
    const std::uint8_t* data = leaf->entriesData;
    for (std::size_t i = 0; i < readable; ++i, data += leaf->entrySize) {
        if (readLittleEndian(data, word) != identifier)
            continue;
        const std::uint64_t sizeAndCount = readLittleEndian(data + 2 * word, 4);
        LibpffBlockIndexValue value{};
        value.identifier = identifier;
        value.fileOffset = static_cast<std::int64_t>(readLittleEndian(data + word, word));
        value.dataSize = static_cast<std::uint16_t>(sizeAndCount);
        value.referenceCount = static_cast<std::uint16_t>(sizeAndCount >> 16);
        return value;
    }
    return std::nullopt;
}

// The branch page at the offset as libpff reads it, kept in `state`, or the
// leaf there (`leaf` set); null for anything the library must decide itself.
BranchPage* branchAt(LibpffIoHandle* io, FileIoHandle* file, IndexState& state, off64_t offset, LibpffIndexNode*& leaf)
{
    leaf = nullptr;
    if (const auto kept = state.branches.find(offset); kept != state.branches.end())
        return &kept->second;
    LibpffIndexNode* node = readPage(io, file, offset);
    if (!node || node->numberOfEntries == 0)
        return nullptr;
    if (node->level == kLeafLevel) {
        leaf = node;
        return nullptr;
    }
    BranchPage page;
    page.backPointer = node->backPointer;
    page.numberOfEntries = node->numberOfEntries;
    page.entries.reserve(node->numberOfEntries);
    for (std::uint16_t i = 0; i < node->numberOfEntries; ++i) {
        const std::optional<Entry> entry = readEntry(node, i, io->fileType);
        if (!entry)
            break;
        page.entries.push_back(*entry);
    }
    return &state.branches.emplace(offset, std::move(page)).first->second;
}

// The block's index entry as libpff's walk finds it: at each branch the
// entry whose key is the identifier, else the one before the first greater
// key, else the last; in the leaf the first live entry with the identifier.
// libpff reads the pages of every branch entry it passes on the way and
// fails the look-up when one of them is unsound, so the walk checks them too
// (once per page: the file does not change while it is open). nullopt for
// anything the library must decide itself.
std::optional<LibpffBlockIndexValue> walk(LibpffIoHandle* io, FileIoHandle* file, IndexState& state,
                                          std::uint64_t identifier)
{
    const std::uint8_t fileType = io->fileType;
    if (fileType != kFileType32Bit && fileType != kFileType64Bit && fileType != kFileType64Bit4kPage)
        return std::nullopt;
    off64_t pageOffset = state.rootOffset;
    std::uint64_t expectedBlock = state.rootBackPointer;
    const std::lock_guard lock(state.mutex);
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        LibpffIndexNode* leaf = nullptr;
        BranchPage* branch = branchAt(io, file, state, pageOffset, leaf);
        if (leaf)
            return findInLeaf(leaf, fileType, identifier);
        if (!branch || branch->backPointer != expectedBlock)
            return std::nullopt;
        const std::uint16_t entries = branch->numberOfEntries;
        std::optional<std::size_t> chosen;
        std::size_t passed = 0;
        for (std::size_t i = 0; i < entries && !chosen; ++i) {
            if (i >= branch->entries.size())
                return std::nullopt;  // an entry that does not read
            const Entry& entry = branch->entries[i];
            if (entry.key == identifier || (entry.key < identifier && i == entries - 1u))
                chosen = i;
            else if (entry.key > identifier && i > 0)
                chosen = i - 1;
            passed = i + 1;
        }
        if (!chosen)
            return std::nullopt;
        for (; branch->soundChildren < passed; ++branch->soundChildren)
            if (!soundChild(io, file, branch->entries[branch->soundChildren]))
                return std::nullopt;
        expectedBlock = branch->entries[*chosen].second;
        pageOffset = static_cast<off64_t>(branch->entries[*chosen].third);
    }
    return std::nullopt;
}

bool sameAnswer(const LibpffBlockIndexValue& ours, int libraryResult, void* libraryValue)
{
    if (libraryResult != 1 || !libraryValue)
        return false;
    const auto* theirs = static_cast<const LibpffBlockIndexValue*>(libraryValue);
    return theirs->identifier == ours.identifier && theirs->fileOffset == ours.fileOffset &&
           theirs->dataSize == ours.dataSize && theirs->referenceCount == ours.referenceCount;
}

}  // namespace

BlockIndexCrossCheck::BlockIndexCrossCheck()
{
    if (!t_crossCheck)
        t_crossCheck = this;
}

BlockIndexCrossCheck::~BlockIndexCrossCheck()
{
    if (t_crossCheck == this)
        t_crossCheck = nullptr;
}

}  // namespace engine

extern "C" int libpff_offsets_index_set_root_node(OffsetsIndex* index, off64_t rootOffset,
                                                  std::uint64_t rootBackPointer, std::uint8_t recovered,
                                                  libpff_error_t** error)
{
    const int result = engine::librarySetRoot()(index, rootOffset, rootBackPointer, recovered, error);
    if (result == 1 && recovered == 0 && index && engine::checkedLibrary())
        engine::states().set(index, rootOffset, rootBackPointer);
    return result;
}

extern "C" int libpff_offsets_index_free(OffsetsIndex** index, libpff_error_t** error)
{
    if (index && *index)
        engine::states().erase(*index);
    return engine::libraryFree()(index, error);
}

extern "C" int libpff_offsets_index_get_index_value_by_identifier(OffsetsIndex* index, FileIoHandle* file,
                                                                  std::uint64_t identifier, std::uint8_t recovered,
                                                                  int recoveredValueIndex, void** value,
                                                                  libpff_error_t** error)
{
    const auto library = [&] {
        return engine::libraryLookUp()(index, file, identifier, recovered, recoveredValueIndex, value, error);
    };
    if (recovered != 0 || !index || !value || !engine::checkedLibrary())
        return library();
    engine::IndexState* state = engine::states().find(index);
    auto* io = reinterpret_cast<LibpffOffsetsIndex*>(index)->ioHandle;
    if (!state || !io)
        return library();
    const std::optional<LibpffBlockIndexValue> found = engine::walk(io, file, *state,
                                                                    identifier & engine::kIdentifierMask);
    if (!found)
        return library();
    LibpffBlockIndexValue* slot = engine::nextValueSlot();
    *slot = *found;
    if (engine::BlockIndexCrossCheck* check = engine::t_crossCheck) {
        void* theirs = nullptr;
        engine::ErrorSlot theirError;
        const int result = engine::libraryLookUp()(index, file, identifier, recovered, recoveredValueIndex, &theirs,
                                                   theirError.out());
        check->count(engine::sameAnswer(*slot, result, theirs));
    }
    *value = slot;
    return 1;
}
