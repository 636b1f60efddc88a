// The attachment list of a message rebuilt from its sub nodes.
//
// libpff lists a message's attachments from its attachment table (sub node
// 0x671): one row per attachment, whose row id names the attachment's own
// sub node. When that table cannot be read the library lists none, although
// every attachment object is still there. The message keeps the list it
// answers from in its first sub item tree node: a root that stands for the
// table, with one child per attachment holding the attachment's item
// descriptor. This unit builds that tree itself from the message's sub node
// tree (the local descriptors), as the library builds it from the rows, with
// the library's own functions, so the message frees it as its own; a list
// the library left part way is completed in place.

#include "engine/ost/libpff_overrides/message_sub_nodes.h"

#include "engine/ost/hierarchy_row.h"
#include "engine/ost/libpff_overrides/libpff_internals.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

// libpff's internal objects, opaque here.
using TreeNode = engine::pff_layout::TreeNode;
using DataTree = engine::pff_layout::DataTree;
using DataTreeNode = engine::pff_layout::DataTreeNode;
using ValueFree = int (*)(intptr_t** value, libpff_error_t** error);

// Exported by libpff (its own and its embedded libcdata functions) and used
// as they are.
extern "C" {
int libcdata_tree_node_initialize(TreeNode** node, libpff_error_t** error);
int libcdata_tree_node_free(TreeNode** node, ValueFree free, libpff_error_t** error);
int libcdata_tree_node_set_value(TreeNode* node, intptr_t* value, libpff_error_t** error);
int libcdata_tree_node_get_number_of_sub_nodes(TreeNode* node, int* count, libpff_error_t** error);
int libcdata_tree_node_get_sub_node_by_index(TreeNode* node, int index, TreeNode** sub, libpff_error_t** error);
int libcdata_tree_node_get_next_node(TreeNode* node, TreeNode** next, libpff_error_t** error);
int libpff_item_tree_get_identifier(TreeNode* node, std::uint32_t* identifier, libpff_error_t** error);
int libpff_item_descriptor_initialize(void** descriptor, std::uint32_t identifier, std::uint64_t dataIdentifier,
                                      std::uint64_t localDescriptorsIdentifier, std::uint8_t recovered,
                                      libpff_error_t** error);
int libpff_item_descriptor_free(intptr_t** descriptor, libpff_error_t** error);
int libpff_item_tree_append_identifier(TreeNode* node, std::uint32_t identifier, std::uint64_t dataIdentifier,
                                       std::uint64_t localDescriptorsIdentifier, std::uint8_t recovered,
                                       libpff_error_t** error);
int libpff_item_values_free(void** values, libpff_error_t** error);
int libpff_message_determine_recipients(libpff_item_t* message, libpff_error_t** error);
}

namespace engine {

namespace {

using pff_layout::Item;
using pff_layout::ItemValues;
using pff_layout::kAttachmentList;
using pff_layout::kRecipientList;
using pff_layout::SubNode;
using pff_layout::TableStart;

constexpr std::uint32_t kAttachmentTableNode = 0x671;  // LIBPFF_LOCAL_DESCRIPTOR_IDENTIFIER_ATTACHMENTS

// A Unicode file's sub node entries are 64 bits wide, of which only the low
// 32 name the node (the rest is whatever the writer left there).
std::uint32_t identifierOf(const SubNode& node)
{
    return static_cast<std::uint32_t>(node.identifier);
}

// The sub nodes of a tree, each once. A damaged branch block may list a
// block twice, list a block above it, or share its children with other
// branches level after level (some 500^7 paths through eight levels): the
// library checks none of it. Each block is read once and each sub node kept
// the first time a leaf lists it.
class SubNodeCollector {
public:
    SubNodeCollector(void* fileIo, void* cache, std::uint64_t rootBlock) : m_fileIo(fileIo), m_cache(cache)
    {
        m_blocks.insert(blockKey(rootBlock));
    }

    // Every sub node under the block `node` stands for (the root: the
    // tree's first block; any other: the block its entry names), in the
    // tree's order (ascending identifiers); false when a part of the tree
    // cannot be read.
    bool collect(DataTreeNode* node, int depth)
    {
        ErrorSlot error;
        int count = 0;
        if (libfdata_tree_node_get_number_of_sub_nodes(node, m_fileIo, m_cache, &count, 0, error.out()) != 1)
            return false;
        // A sub node tree is two levels deep; a deeper one is not a tree.
        if (count > 0 && depth >= 8)
            return false;
        // The entries of one block are all on its level, so the first says
        // whether they are leaves. The library answers that for a branch's
        // entry by reading the block below it into nodes of its own, so
        // asking every entry has a block that 500 entries list read 500
        // times; its entry's value names the block without reading it.
        int leaf = -1;
        for (int i = 0; i < count; ++i) {
            DataTreeNode* sub = nullptr;
            if (libfdata_tree_node_get_sub_node_by_index(node, m_fileIo, m_cache, i, &sub, 0, error.out()) != 1 || !sub)
                return false;
            if (libfdata_tree_node_is_deleted(sub, error.out()) == 1)
                continue;
            if (leaf == -1 && (leaf = libfdata_tree_node_is_leaf(sub, m_fileIo, m_cache, 0, error.out())) == -1)
                return false;
            intptr_t* value = nullptr;
            if (libfdata_tree_node_get_node_value(sub, m_fileIo, m_cache, &value, 0, error.out()) != 1 || !value)
                return false;
            const SubNode& entry = *reinterpret_cast<const SubNode*>(value);
            if (leaf == 1) {
                if (m_identifiers.insert(identifierOf(entry)).second)
                    m_subNodes.push_back(entry);
                continue;
            }
            if (m_blocks.insert(blockKey(entry.dataIdentifier)).second && !collect(sub, depth + 1))
                return false;
        }
        return true;
    }

    const std::vector<SubNode>& subNodes() const { return m_subNodes; }

private:
    // The block index finds a block without the id's lowest bit.
    static std::uint64_t blockKey(std::uint64_t identifier) { return identifier & ~std::uint64_t(1); }

    void* m_fileIo;
    void* m_cache;
    std::unordered_set<std::uint64_t> m_blocks;
    std::unordered_set<std::uint32_t> m_identifiers;
    std::vector<SubNode> m_subNodes;
};

struct TreeNodeFree {
    void operator()(TreeNode* node) const
    {
        if (node)
            libcdata_tree_node_free(&node, libpff_item_descriptor_free, nullptr);
    }
};
using TreeNodePtr = std::unique_ptr<TreeNode, TreeNodeFree>;

// An attachment list holding none yet; its root stands for the table, as
// the library's does.
TreeNodePtr newAttachmentList(const std::vector<SubNode>& subNodes, std::uint8_t recovered)
{
    SubNode tableNode{kAttachmentTableNode, 0, 0};
    for (const SubNode& node : subNodes)
        if (identifierOf(node) == kAttachmentTableNode)
            tableNode = node;
    ErrorSlot error;
    TreeNode* raw = nullptr;
    if (libcdata_tree_node_initialize(&raw, error.out()) != 1)
        return nullptr;
    TreeNodePtr list(raw);
    void* tableDescriptor = nullptr;
    if (libpff_item_descriptor_initialize(&tableDescriptor, kAttachmentTableNode, tableNode.dataIdentifier,
                                          tableNode.localDescriptorsIdentifier, recovered, error.out()) != 1)
        return nullptr;
    if (libcdata_tree_node_set_value(list.get(), static_cast<intptr_t*>(tableDescriptor), error.out()) != 1) {
        auto* descriptor = static_cast<intptr_t*>(tableDescriptor);
        libpff_item_descriptor_free(&descriptor, nullptr);
        return nullptr;
    }
    return list;
}

// The attachments the list holds, by identifier; nullopt when one cannot be read.
std::optional<std::unordered_set<std::uint32_t>> listedIdentifiers(TreeNode* list)
{
    ErrorSlot error;
    int count = 0;
    if (libcdata_tree_node_get_number_of_sub_nodes(list, &count, error.out()) != 1)
        return std::nullopt;
    std::unordered_set<std::uint32_t> listed;
    TreeNode* node = nullptr;
    if (count > 0 && libcdata_tree_node_get_sub_node_by_index(list, 0, &node, error.out()) != 1)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        std::uint32_t identifier = 0;
        TreeNode* next = nullptr;
        if (!node || libpff_item_tree_get_identifier(node, &identifier, error.out()) != 1 ||
            libcdata_tree_node_get_next_node(node, &next, error.out()) != 1)
            return std::nullopt;
        listed.insert(identifier);
        node = next;
    }
    return listed;
}

}  // namespace

void releaseAttachmentTable(libpff_item_t* message)
{
    if (!message || !checkedLibpffRelease())
        return;
    auto* item = reinterpret_cast<Item*>(message);
    void* values = item->subItemValues[kAttachmentList];
    if (!values)
        return;
    // The message then frees none there.
    item->subItemValues[kAttachmentList] = nullptr;
    libpff_item_values_free(&values, nullptr);
}

int getRecipientsWithoutCopy(libpff_item_t* message, libpff_item_t** recipients, libpff_error_t** error)
{
    if (!message || !checkedLibpffRelease())
        return libpff_message_get_recipients(message, recipients, error);
    auto* item = reinterpret_cast<Item*>(message);
    // What libpff_message_get_recipients does first: read the table into
    // the message's own values.
    if (item->itemValues && !item->subItemTreeNode[kRecipientList] &&
        libpff_message_determine_recipients(message, error) != 1)
        return -1;
    ItemValues* values = item->subItemValues[kRecipientList];
    if (!values || !values->table)
        return libpff_message_get_recipients(message, recipients, error);
    // Without a table to clone the library gives the item none: it gets
    // the message's.
    void* table = values->table;
    values->table = nullptr;
    const int result = libpff_message_get_recipients(message, recipients, error);
    auto* out = result == 1 && recipients && *recipients ? reinterpret_cast<Item*>(*recipients) : nullptr;
    if (!out || !out->itemValues || out->itemValues->table) {
        values->table = table;
        return result;
    }
    out->itemValues->table = table;
    return result;
}

int listAttachmentsFromSubNodes(libpff_item_t* message)
{
    if (!message || !checkedLibpffRelease())
        return -1;
    auto* item = reinterpret_cast<Item*>(message);
    ItemValues* values = item->itemValues;
    if (!values || !values->table)
        return -1;
    const auto* table = static_cast<const TableStart*>(values->table);
    SubNodeCollector collector(item->fileIo, table->localDescriptorsCache, values->localDescriptorsIdentifier);
    if (table->localDescriptorsTree) {
        ErrorSlot error;
        DataTreeNode* root = nullptr;
        if (libfdata_tree_get_root_node(table->localDescriptorsTree, &root, error.out()) != 1 || !root ||
            !collector.collect(root, 0))
            return -1;
    }
    const std::vector<SubNode>& subNodes = collector.subNodes();
    // A list the library left part way (a row whose attachment it could not
    // find) is completed, never replaced: what was handed out of it stays.
    TreeNode* list = item->subItemTreeNode[kAttachmentList];
    TreeNodePtr made;
    if (!list) {
        made = newAttachmentList(subNodes, values->recovered);
        if (!made)
            return -1;
        list = made.get();
    }
    const std::optional<std::unordered_set<std::uint32_t>> listed = listedIdentifiers(list);
    if (!listed)
        return -1;
    ErrorSlot error;
    for (const SubNode& node : subNodes) {
        const std::uint32_t identifier = identifierOf(node);
        if (nodeKind(identifier) != NodeKind::Attachment || listed->contains(identifier))
            continue;
        if (libpff_item_tree_append_identifier(list, identifier, node.dataIdentifier, node.localDescriptorsIdentifier,
                                               values->recovered, error.out()) != 1)
            return -1;
    }
    if (made)
        item->subItemTreeNode[kAttachmentList] = made.release();
    int count = 0;
    if (libcdata_tree_node_get_number_of_sub_nodes(list, &count, error.out()) != 1)
        return -1;
    return count;
}

}  // namespace engine
