// An index over the item tree libpff builds while it opens a file.
//
// libpff links each descriptor of a file under its parent by looking the
// parent up with a pre-order walk of the tree built so far, so opening a store
// costs time quadratic in its items. This unit defines three of libpff's own
// functions (the tree's insert, that look-up and the sub node look-up that
// SubNodeIndex answers), which take precedence over the library's through
// the dynamic linker: while a scope is active on a
// thread, inserts made on that thread are recorded by descriptor identifier
// and look-ups from the tree's root are answered from the record. Whatever
// the record cannot answer exactly (no scope, another start node, an
// identifier seen twice, an insert under a node it does not know) goes to
// libpff's own function, so every answer is the one libpff's walk gives.
//
// Only the libpff release whose internals were checked is indexed; with any
// other every call goes to the library.

#include "engine/ost/libpff_overrides/libpff_overrides.h"

#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/pff_handles.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <unordered_map>

// libpff's tree nodes and errors, opaque here. The library's public header
// declares neither the tree functions nor their node type.
using TreeNode = struct tarvel_libcdata_tree_node;
using ValueCompare = int (*)(intptr_t* first, intptr_t* second, libpff_error_t** error);

// The library's own definitions, which ours take precedence over.
extern "C" {
int libcdata_tree_node_insert_node(TreeNode* parent, TreeNode* node, ValueCompare compare, std::uint8_t flags,
                                   libpff_error_t** error);
int libpff_item_tree_get_tree_node_by_identifier(TreeNode* start, std::uint32_t identifier, TreeNode** result,
                                                 libpff_error_t** error);
int libpff_item_tree_get_sub_node_by_identifier(TreeNode* node, std::uint32_t identifier, TreeNode** result,
                                                libpff_error_t** error);

// Exported by libpff (its embedded libcdata) and used as they are.
int libcdata_tree_node_append_node(TreeNode* parent, TreeNode* node, libpff_error_t** error);
int libcdata_tree_node_get_parent_node(TreeNode* node, TreeNode** parent, libpff_error_t** error);
int libcdata_tree_node_get_number_of_sub_nodes(TreeNode* node, int* count, libpff_error_t** error);
int libcdata_tree_node_get_sub_node_by_index(TreeNode* node, int index, TreeNode** sub, libpff_error_t** error);
int libcdata_tree_node_get_value(TreeNode* node, intptr_t** value, libpff_error_t** error);
int libcdata_tree_node_get_next_node(TreeNode* node, TreeNode** next, libpff_error_t** error);
int libpff_item_tree_get_identifier(TreeNode* node, std::uint32_t* identifier, libpff_error_t** error);
}

namespace engine {

namespace {

constexpr std::uint8_t kUniqueEntries = 0x01;  // LIBCDATA_INSERT_FLAG_UNIQUE_ENTRIES
constexpr int kCompareGreater = 2;             // LIBCDATA_COMPARE_GREATER

using InsertFunction = decltype(&libcdata_tree_node_insert_node);
using LookUpFunction = decltype(&libpff_item_tree_get_tree_node_by_identifier);
using SubNodeLookUpFunction = decltype(&libpff_item_tree_get_sub_node_by_identifier);

InsertFunction libraryInsert()
{
    static const InsertFunction function = libraryDefinition<InsertFunction>("libcdata_tree_node_insert_node");
    return function;
}

LookUpFunction libraryLookUp()
{
    static const LookUpFunction function = libraryDefinition<LookUpFunction>(
        "libpff_item_tree_get_tree_node_by_identifier");
    return function;
}

SubNodeLookUpFunction librarySubNodeLookUp()
{
    static const SubNodeLookUpFunction function = libraryDefinition<SubNodeLookUpFunction>(
        "libpff_item_tree_get_sub_node_by_identifier");
    return function;
}

// The checked release's tree code: item tree creation, the pre-order look-up,
// libcdata's sorted insert and its O(1) access to the last sub node.
bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && libraryInsert() != nullptr && libraryLookUp() != nullptr &&
                                librarySubNodeLookUp() != nullptr;
    return checked;
}

std::optional<std::uint32_t> identifierOf(TreeNode* node)
{
    ErrorSlot error;
    std::uint32_t identifier = 0;
    if (libpff_item_tree_get_identifier(node, &identifier, error.out()) != 1)
        return std::nullopt;
    return identifier;
}

std::optional<int> subNodeCount(TreeNode* node)
{
    ErrorSlot error;
    int count = 0;
    if (libcdata_tree_node_get_number_of_sub_nodes(node, &count, error.out()) != 1 || count < 0)
        return std::nullopt;
    return count;
}

thread_local ItemTreeIndex* t_activeIndex = nullptr;
thread_local SubNodeIndex* t_activeSubNodeIndex = nullptr;
std::atomic<std::size_t> g_subNodeWalks{0};

constexpr int kWalkDecides = -2;

}  // namespace

class ItemTreeIndex {
public:
    int insert(TreeNode* parent, TreeNode* node, ValueCompare compare, std::uint8_t flags, libpff_error_t** error)
    {
        // A node that brings sub nodes along, or goes under a node the record
        // does not hold, would leave nodes in the tree that it never saw.
        const auto identifier = m_usable ? identifierOf(node) : std::nullopt;
        if (!identifier || subNodeCount(node) != 0 || !knowsAsParent(parent)) {
            m_usable = false;
            return libraryInsert()(parent, node, compare, flags, error);
        }
        const int result = appendIfLast(parent, node, compare, flags)
                               ? 1
                               : libraryInsert()(parent, node, compare, flags, error);
        if (result == 1)
            record(*identifier, node);
        return result;
    }

    // libpff's answer for a look-up from the root, or nullopt when only its
    // walk can give it.
    std::optional<int> lookUp(TreeNode* start, std::uint32_t identifier, TreeNode** result)
    {
        if (!m_usable || !m_root || start != m_root || identifier == m_rootIdentifier || !result || *result)
            return std::nullopt;
        const auto it = m_nodes.find(identifier);
        if (it != m_nodes.end() && !it->second)
            return std::nullopt;
        ++m_answered;
        if (it == m_nodes.end())
            return 0;
        *result = it->second;
        return 1;
    }

    // A look-up from a node that may be the tree's still empty root: the
    // first call libpff makes while it builds the tree.
    void noteStart(TreeNode* start)
    {
        if (m_usable && !m_root)
            adoptRootIfFresh(start);
    }

    std::size_t recorded() const { return m_recorded; }
    std::size_t answered() const { return m_answered; }

private:
    bool knowsAsParent(TreeNode* parent)
    {
        if (!m_root)
            adoptRootIfFresh(parent);
        if (parent == m_root)
            return true;
        const auto identifier = identifierOf(parent);
        if (!identifier)
            return false;
        const auto it = m_nodes.find(*identifier);
        return it != m_nodes.end() && it->second == parent;
    }

    // The root: a node outside any tree that holds nothing yet, so that every
    // node ever under it passes through the record.
    void adoptRootIfFresh(TreeNode* node)
    {
        ErrorSlot error;
        TreeNode* parent = nullptr;
        const auto identifier = identifierOf(node);
        const auto count = subNodeCount(node);
        if (!identifier || !count || *count != 0 ||
            libcdata_tree_node_get_parent_node(node, &parent, error.out()) != 1 || parent)
            return;
        m_root = node;
        m_rootIdentifier = *identifier;
    }

    // Descriptors mostly arrive in identifier order, each after every sibling
    // it has: libcdata's sorted insert would walk all of them to append it at
    // the end. Its siblings are sorted, so one comparison with the last shows
    // the case. False, with nothing changed, when the library's insert has to
    // decide.
    bool appendIfLast(TreeNode* parent, TreeNode* node, ValueCompare compare, std::uint8_t flags)
    {
        const auto count = subNodeCount(parent);
        if (flags != kUniqueEntries || !compare || !count || *count == 0)
            return false;
        ErrorSlot quiet;
        TreeNode* last = nullptr;
        intptr_t* lastValue = nullptr;
        intptr_t* value = nullptr;
        if (libcdata_tree_node_get_sub_node_by_index(parent, *count - 1, &last, quiet.out()) != 1 || !last ||
            libcdata_tree_node_get_value(last, &lastValue, quiet.out()) != 1 ||
            libcdata_tree_node_get_value(node, &value, quiet.out()) != 1 || !lastValue || !value ||
            compare(value, lastValue, quiet.out()) != kCompareGreater)
            return false;
        // Refuses a node that is already in a tree before it changes anything.
        return libcdata_tree_node_append_node(parent, node, quiet.out()) == 1;
    }

    void record(std::uint32_t identifier, TreeNode* node)
    {
        ++m_recorded;
        // Seen twice: which one libpff's walk meets first is for the walk to say.
        const auto [it, added] = m_nodes.try_emplace(identifier, node);
        if (!added)
            it->second = nullptr;
    }

    bool m_usable = true;
    TreeNode* m_root = nullptr;
    std::uint32_t m_rootIdentifier = 0;
    std::unordered_map<std::uint32_t, TreeNode*> m_nodes;  // null: the identifier is there more than once
    std::size_t m_recorded = 0;
    std::size_t m_answered = 0;
};

ItemTreeIndexScope::ItemTreeIndexScope()
{
    if (t_activeIndex || !checkedLibrary())
        return;
    m_index = std::make_unique<ItemTreeIndex>();
    t_activeIndex = m_index.get();
}

ItemTreeIndexScope::~ItemTreeIndexScope()
{
    if (m_index)
        t_activeIndex = nullptr;
}

std::size_t ItemTreeIndexScope::recordedInserts() const
{
    return m_index ? m_index->recorded() : 0;
}

std::size_t ItemTreeIndexScope::answeredLookUps() const
{
    return m_index ? m_index->answered() : 0;
}

std::size_t subNodeLookUpsWalked()
{
    return g_subNodeWalks.load(std::memory_order_relaxed);
}

SubNodeIndex::Scope::Scope(SubNodeIndex& index)
{
    if (t_activeSubNodeIndex || !checkedLibrary())
        return;
    t_activeSubNodeIndex = &index;
    m_active = true;
}

SubNodeIndex::Scope::~Scope()
{
    if (m_active)
        t_activeSubNodeIndex = nullptr;
}

int SubNodeIndex::lookUp(void* node, std::uint32_t identifier, void** result)
{
    auto* tree = static_cast<TreeNode*>(node);
    // The walk's own complaints (no node, a result already set) are its to make.
    if (!tree || !result || *result)
        return kWalkDecides;
    const auto count = subNodeCount(tree);
    if (!count)
        return kWalkDecides;
    if ((node != m_node || *count != m_subNodes) && !rebuild(node))
        return kWalkDecides;
    ++m_answered;
    const auto it = m_subNodesById.find(identifier);
    if (it == m_subNodesById.end())
        return 0;
    *result = it->second;
    return 1;
}

bool SubNodeIndex::rebuild(void* node)
{
    auto* tree = static_cast<TreeNode*>(node);
    m_node = node;
    m_subNodes = -1;
    m_subNodesById.clear();
    const auto count = subNodeCount(tree);
    // The walk fails on a node without a value, which the index would not.
    if (!count || !identifierOf(tree))
        return false;
    ErrorSlot error;
    TreeNode* sub = nullptr;
    if (*count > 0 && libcdata_tree_node_get_sub_node_by_index(tree, 0, &sub, error.out()) != 1)
        return false;
    m_subNodesById.reserve(static_cast<std::size_t>(*count));
    for (int i = 0; i < *count; ++i) {
        const auto identifier = sub ? identifierOf(sub) : std::nullopt;
        if (!identifier) {
            m_subNodesById.clear();
            return false;
        }
        m_subNodesById.try_emplace(*identifier, sub);
        TreeNode* next = nullptr;
        if (libcdata_tree_node_get_next_node(sub, &next, error.out()) != 1) {
            m_subNodesById.clear();
            return false;
        }
        sub = next;
    }
    m_subNodes = *count;
    return true;
}

}  // namespace engine

extern "C" {

int libcdata_tree_node_insert_node(TreeNode* parent, TreeNode* node, ValueCompare compare, std::uint8_t flags,
                                   libpff_error_t** error)
{
    if (engine::ItemTreeIndex* index = engine::t_activeIndex)
        return index->insert(parent, node, compare, flags, error);
    return engine::libraryInsert()(parent, node, compare, flags, error);
}

int libpff_item_tree_get_tree_node_by_identifier(TreeNode* start, std::uint32_t identifier, TreeNode** result,
                                                 libpff_error_t** error)
{
    if (engine::ItemTreeIndex* index = engine::t_activeIndex) {
        index->noteStart(start);
        if (const auto answer = index->lookUp(start, identifier, result))
            return *answer;
    }
    return engine::libraryLookUp()(start, identifier, result, error);
}

int libpff_item_tree_get_sub_node_by_identifier(TreeNode* node, std::uint32_t identifier, TreeNode** result,
                                                libpff_error_t** error)
{
    if (engine::SubNodeIndex* index = engine::t_activeSubNodeIndex) {
        const int answer = index->lookUp(node, identifier, reinterpret_cast<void**>(result));
        if (answer != engine::kWalkDecides)
            return answer;
    }
    engine::g_subNodeWalks.fetch_add(1, std::memory_order_relaxed);
    return engine::librarySubNodeLookUp()(node, identifier, result, error);
}

}  // extern "C"
