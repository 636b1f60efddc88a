// A message's sub nodes by identifier.
//
// libpff finds a sub node of a message (an attachment object, its table, a
// value kept in a sub node of its own) by descending the message's sub node
// tree, and in each branch block it reads the entries one after another
// until the key passes the one it looks for, each entry's value read again
// once the tree's small cache has let it go. A mail of n attachments looks
// each of them up while it lists them: n * n / 680 entry reads (100,000
// attachments: 15 million, each with a block index look-up of its own). This
// unit defines libpff_local_descriptors_tree_get_value_by_identifier: once a
// tree has been looked in often, its leaves are indexed by identifier in one
// walk, and the walk's index answers from then on. The index is kept only
// for a tree where it gives exactly the descent's answers: every key of a
// node above the one before it and within the range its parent gives it, no
// node deleted, the sub nodes of a node all leaves or all branches, at most
// eight levels; any other tree is answered by the library's own function.
// libfdata_tree_free drops the index of the tree it frees. The tree and its
// nodes are libpff's and only read here.

#include "engine/ost/libpff_overrides/libpff_internals.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/pff_handles.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

using DataTree = engine::pff_layout::DataTree;
using DataTreeNode = engine::pff_layout::DataTreeNode;

extern "C" {
// The library's own definitions, which ours take precedence over.
int libpff_local_descriptors_tree_get_value_by_identifier(DataTree* tree, void* fileIo, void* cache,
                                                          std::uint64_t identifier, intptr_t** value,
                                                          libpff_error_t** error);
int libfdata_tree_free(DataTree** tree, libpff_error_t** error);
int libpff_local_descriptors_read_tree_node(void* localDescriptors, void* fileIo, std::int64_t nodeOffset,
                                            std::uint64_t dataIdentifier, DataTreeNode* node, libpff_error_t** error);
}

namespace engine {

namespace {

using ValueLookUp = decltype(&libpff_local_descriptors_tree_get_value_by_identifier);
using TreeFree = decltype(&libfdata_tree_free);
using BlockRead = decltype(&libpff_local_descriptors_read_tree_node);

ValueLookUp libraryLookUp()
{
    static const ValueLookUp function = libraryDefinition<ValueLookUp>(
        "libpff_local_descriptors_tree_get_value_by_identifier");
    return function;
}

TreeFree libraryTreeFree()
{
    static const TreeFree function = libraryDefinition<TreeFree>("libfdata_tree_free");
    return function;
}

BlockRead libraryBlockRead()
{
    static const BlockRead function = libraryDefinition<BlockRead>("libpff_local_descriptors_read_tree_node");
    return function;
}

bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && libraryLookUp() != nullptr && libraryTreeFree() != nullptr;
    return checked;
}

// Look-ups of a tree the library's descent answers before its leaves are
// indexed: a message's few look-ups cost less than a walk of all its sub nodes.
constexpr int kLookUpsBeforeIndex = 32;

// A sub node tree is two levels deep; libpff reads no deeper one.
constexpr int kDeepest = 8;

// One tree's look-ups so far, and its index once made.
struct TreeIndex {
    int lookUps = 0;
    bool made = false;
    bool refused = false;  // not a tree the index answers exactly
    std::unordered_map<std::uint64_t, DataTreeNode*> leaves;
};

class Walk {
public:
    Walk(void* fileIo, void* cache, std::unordered_map<std::uint64_t, DataTreeNode*>& leaves)
        : m_fileIo(fileIo), m_cache(cache), m_leaves(leaves)
    {
    }

    // Whether the node's keys lie in [low, high) (high: none above) and its
    // whole subtree is one the index answers as the descent does.
    bool node(DataTreeNode* node, std::uint64_t low, std::optional<std::uint64_t> high, int depth)
    {
        if (depth > kDeepest)
            return false;
        ErrorSlot error;
        int count = 0;
        if (libfdata_tree_node_get_number_of_sub_nodes(node, m_fileIo, m_cache, &count, 0, error.out()) != 1)
            return false;
        std::vector<std::pair<std::uint64_t, DataTreeNode*>> entries;
        entries.reserve(static_cast<std::size_t>(count));
        int leaves = -1;
        for (int i = 0; i < count; ++i) {
            DataTreeNode* sub = nullptr;
            intptr_t* value = nullptr;
            if (libfdata_tree_node_get_sub_node_by_index(node, m_fileIo, m_cache, i, &sub, 0, error.out()) != 1 ||
                !sub || libfdata_tree_node_is_deleted(sub, error.out()) != 0)
                return false;
            const int leaf = libfdata_tree_node_is_leaf(sub, m_fileIo, m_cache, 0, error.out());
            if (leaf == -1 || (leaves != -1 && leaf != leaves))
                return false;
            leaves = leaf;
            if (libfdata_tree_node_get_node_value(sub, m_fileIo, m_cache, &value, 0, error.out()) != 1 || !value)
                return false;
            const std::uint64_t key = reinterpret_cast<const pff_layout::SubNode*>(value)->identifier;
            if (key < low || (high && key >= *high) || (!entries.empty() && key <= entries.back().first))
                return false;
            entries.emplace_back(key, sub);
        }
        if (leaves == 1) {
            m_leaves.insert(entries.begin(), entries.end());
            return true;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::optional<std::uint64_t> next = i + 1 < entries.size() ? entries[i + 1].first : high;
            if (!this->node(entries[i].second, entries[i].first, next, depth + 1))
                return false;
        }
        return true;
    }

private:
    void* m_fileIo;
    void* m_cache;
    std::unordered_map<std::uint64_t, DataTreeNode*>& m_leaves;
};

void make(TreeIndex& index, DataTree* tree, void* fileIo, void* cache)
{
    ErrorSlot error;
    DataTreeNode* root = nullptr;
    Walk walk(fileIo, cache, index.leaves);
    if (libfdata_tree_get_root_node(tree, &root, error.out()) == 1 && root && walk.node(root, 0, std::nullopt, 0)) {
        index.made = true;
        return;
    }
    index.refused = true;
    index.leaves.clear();
}

// Every tree looked in by a look-up of the process, until libpff frees it;
// never destroyed, since libpff may free trees while static objects go away.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DataTree*, TreeIndex> trees;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

// The tree's entry, made on first use. Entries stay where they are while
// others come and go; the tree's own is only used and dropped by the thread
// that holds the tree's file, as libpff's reads of it are.
TreeIndex& entryOf(DataTree* tree)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    return r.trees[tree];
}

std::atomic<std::size_t> g_descents{0};
std::atomic<std::size_t> g_blocksRead{0};
thread_local SubNodeLookUpCrossCheck* t_crossCheck = nullptr;

int descend(DataTree* tree, void* fileIo, void* cache, std::uint64_t identifier, intptr_t** value,
            libpff_error_t** error)
{
    g_descents.fetch_add(1, std::memory_order_relaxed);
    return libraryLookUp()(tree, fileIo, cache, identifier, value, error);
}

}  // namespace

std::size_t subNodeDescents()
{
    return g_descents.load(std::memory_order_relaxed);
}

std::size_t subNodeBlocksRead()
{
    return g_blocksRead.load(std::memory_order_relaxed);
}

SubNodeLookUpCrossCheck::SubNodeLookUpCrossCheck()
{
    t_crossCheck = this;
}

SubNodeLookUpCrossCheck::~SubNodeLookUpCrossCheck()
{
    t_crossCheck = nullptr;
}

// The index's answer, compared with the descent's when a cross-check is alive.
int answerFromIndex(const TreeIndex& index, DataTree* tree, void* fileIo, void* cache, std::uint64_t identifier,
                    intptr_t** value, libpff_error_t** error)
{
    std::optional<pff_layout::SubNode> expected;
    int expectedResult = 0;
    if (t_crossCheck) {
        intptr_t* descended = nullptr;
        expectedResult = libraryLookUp()(tree, fileIo, cache, identifier, &descended, nullptr);
        if (expectedResult == 1 && descended)
            expected = *reinterpret_cast<const pff_layout::SubNode*>(descended);
    }
    const auto it = index.leaves.find(identifier);
    int result = 0;
    if (it != index.leaves.end())
        result = libfdata_tree_node_get_node_value(it->second, fileIo, cache, value, 0, error) == 1 ? 1 : -1;
    if (t_crossCheck) {
        bool same = result == expectedResult;
        if (same && result == 1) {
            const auto& got = *reinterpret_cast<const pff_layout::SubNode*>(*value);
            same = expected && got.identifier == expected->identifier &&
                   got.dataIdentifier == expected->dataIdentifier &&
                   got.localDescriptorsIdentifier == expected->localDescriptorsIdentifier;
        }
        t_crossCheck->count(same);
    }
    return result;
}

}  // namespace engine

extern "C" {

int libpff_local_descriptors_tree_get_value_by_identifier(DataTree* tree, void* fileIo, void* cache,
                                                          std::uint64_t identifier, intptr_t** value,
                                                          libpff_error_t** error)
{
    if (!tree || !value || !engine::checkedLibrary())
        return engine::descend(tree, fileIo, cache, identifier, value, error);
    engine::TreeIndex& index = engine::entryOf(tree);
    if (!index.made && !index.refused && ++index.lookUps > engine::kLookUpsBeforeIndex)
        engine::make(index, tree, fileIo, cache);
    if (!index.made)
        return engine::descend(tree, fileIo, cache, identifier, value, error);
    return engine::answerFromIndex(index, tree, fileIo, cache, identifier, value, error);
}

int libfdata_tree_free(DataTree** tree, libpff_error_t** error)
{
    if (tree && *tree && engine::checkedLibrary()) {
        engine::Registry& r = engine::registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.trees.erase(*tree);
    }
    return engine::libraryTreeFree()(tree, error);
}

// Only counted: what a walk of a damaged tree costs is the blocks it has the
// library read, each into as many new nodes as the block has entries.
int libpff_local_descriptors_read_tree_node(void* localDescriptors, void* fileIo, std::int64_t nodeOffset,
                                            std::uint64_t dataIdentifier, DataTreeNode* node, libpff_error_t** error)
{
    const engine::BlockRead read = engine::libraryBlockRead();
    if (!read)
        return -1;
    engine::g_blocksRead.fetch_add(1, std::memory_order_relaxed);
    return read(localDescriptors, fileIo, nodeOffset, dataIdentifier, node, error);
}

}  // extern "C"
