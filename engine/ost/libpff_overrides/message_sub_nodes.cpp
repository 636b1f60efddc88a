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
// the library's own functions, so the message frees it as its own.

#include "engine/ost/libpff_overrides/message_sub_nodes.h"

#include "engine/ost/hierarchy_row.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// libpff's internal objects, opaque here.
using TreeNode = struct tarvel_libcdata_tree_node;
using DataTree = struct tarvel_libfdata_tree;
using DataTreeNode = struct tarvel_libfdata_tree_node;
using ValueFree = int (*)(intptr_t** value, libpff_error_t** error);

// Exported by libpff (its own and its embedded libcdata and libfdata
// functions) and used as they are.
extern "C" {
int libcdata_tree_node_initialize(TreeNode** node, libpff_error_t** error);
int libcdata_tree_node_free(TreeNode** node, ValueFree free, libpff_error_t** error);
int libcdata_tree_node_set_value(TreeNode* node, intptr_t* value, libpff_error_t** error);
int libpff_item_descriptor_initialize(void** descriptor, std::uint32_t identifier, std::uint64_t dataIdentifier,
                                      std::uint64_t localDescriptorsIdentifier, std::uint8_t recovered,
                                      libpff_error_t** error);
int libpff_item_descriptor_free(intptr_t** descriptor, libpff_error_t** error);
int libpff_item_tree_append_identifier(TreeNode* node, std::uint32_t identifier, std::uint64_t dataIdentifier,
                                       std::uint64_t localDescriptorsIdentifier, std::uint8_t recovered,
                                       libpff_error_t** error);
int libpff_item_values_free(void** values, libpff_error_t** error);
int libpff_message_determine_recipients(libpff_item_t* message, libpff_error_t** error);
int libfdata_tree_get_root_node(DataTree* tree, DataTreeNode** root, libpff_error_t** error);
int libfdata_tree_node_is_deleted(DataTreeNode* node, libpff_error_t** error);
int libfdata_tree_node_is_leaf(DataTreeNode* node, void* fileIo, void* cache, std::uint8_t flags,
                               libpff_error_t** error);
int libfdata_tree_node_get_number_of_sub_nodes(DataTreeNode* node, void* fileIo, void* cache, int* count,
                                               std::uint8_t flags, libpff_error_t** error);
int libfdata_tree_node_get_sub_node_by_index(DataTreeNode* node, void* fileIo, void* cache, int index,
                                             DataTreeNode** sub, std::uint8_t flags, libpff_error_t** error);
int libfdata_tree_node_get_node_value(DataTreeNode* node, void* fileIo, void* cache, intptr_t** value,
                                      std::uint8_t flags, libpff_error_t** error);
}

namespace engine {

namespace {

// libpff_item_values_t of libpff 20180714 (libpff_item_values.h).
struct ItemValues {
    std::uint32_t descriptorIdentifier;
    std::uint64_t dataIdentifier;
    std::uint64_t localDescriptorsIdentifier;
    std::uint8_t recovered;
    int recoveredDataIdentifierValueIndex;
    int recoveredLocalDescriptorsIdentifierValueIndex;
    void* table;
};
static_assert(offsetof(ItemValues, recovered) == 24 && offsetof(ItemValues, table) == 40);

// The start of libpff_table_t of that release: its sub node tree and cache.
struct TableStart {
    unsigned char before[56];
    DataTree* localDescriptorsTree;
    void* localDescriptorsCache;
};

// libpff_internal_item_t of that release (libpff_item.h).
struct Item {
    void* fileIo;
    void* internalFile;
    TreeNode* itemTreeNode;
    std::uint8_t type;
    std::uint8_t flags;
    void* itemDescriptor;
    ItemValues* itemValues;
    int asciiCodepage;
    std::uint32_t messageCodepage;
    std::uint32_t messageBodyCodepage;
    TreeNode* subItemTreeNode[4];
    ItemValues* subItemValues[4];
    void* embeddedObjectDataStream;
};
// As the release's compiler lays it out on LP64 Linux (libpff_item_initialize
// allocates 0x88 bytes; the messages's attachment list is at 0x40).
static_assert(offsetof(Item, itemValues) == 0x28 && offsetof(Item, subItemTreeNode) == 0x40 &&
              offsetof(Item, subItemValues) == 0x60 && sizeof(Item) == 0x88);

constexpr int kAttachmentList = 0;                     // LIBPFF_MESSAGE_SUB_ITEM_ATTACHMENTS
constexpr int kRecipientList = 1;                      // LIBPFF_MESSAGE_SUB_ITEM_RECIPIENTS
constexpr std::uint32_t kAttachmentTableNode = 0x671;  // LIBPFF_LOCAL_DESCRIPTOR_IDENTIFIER_ATTACHMENTS

// libpff_local_descriptor_value_t of that release.
struct SubNode {
    std::uint64_t identifier;
    std::uint64_t dataIdentifier;
    std::uint64_t localDescriptorsIdentifier;
};

// A Unicode file's sub node entries are 64 bits wide, of which only the low
// 32 name the node (the rest is whatever the writer left there).
std::uint32_t identifierOf(const SubNode& node)
{
    return static_cast<std::uint32_t>(node.identifier);
}

// Every sub node under `node`, in the tree's order (ascending identifiers);
// false when a part of the tree cannot be read.
bool collectSubNodes(DataTreeNode* node, void* fileIo, void* cache, int depth, std::vector<SubNode>& out)
{
    // A sub node tree is two levels deep; a deeper one is not a tree.
    if (depth > 8)
        return false;
    ErrorSlot error;
    if (libfdata_tree_node_is_deleted(node, error.out()) == 1)
        return true;
    const int leaf = libfdata_tree_node_is_leaf(node, fileIo, cache, 0, error.out());
    if (leaf == -1)
        return false;
    if (leaf == 1) {
        intptr_t* value = nullptr;
        if (libfdata_tree_node_get_node_value(node, fileIo, cache, &value, 0, error.out()) != 1 || !value)
            return false;
        out.push_back(*reinterpret_cast<const SubNode*>(value));
        return true;
    }
    int count = 0;
    if (libfdata_tree_node_get_number_of_sub_nodes(node, fileIo, cache, &count, 0, error.out()) != 1)
        return false;
    for (int i = 0; i < count; ++i) {
        DataTreeNode* sub = nullptr;
        if (libfdata_tree_node_get_sub_node_by_index(node, fileIo, cache, i, &sub, 0, error.out()) != 1 || !sub ||
            !collectSubNodes(sub, fileIo, cache, depth + 1, out))
            return false;
    }
    return true;
}

struct TreeNodeFree {
    void operator()(TreeNode* node) const
    {
        if (node)
            libcdata_tree_node_free(&node, libpff_item_descriptor_free, nullptr);
    }
};
using TreeNodePtr = std::unique_ptr<TreeNode, TreeNodeFree>;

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
    std::vector<SubNode> subNodes;
    if (table->localDescriptorsTree) {
        ErrorSlot error;
        DataTreeNode* root = nullptr;
        if (libfdata_tree_get_root_node(table->localDescriptorsTree, &root, error.out()) != 1 || !root ||
            !collectSubNodes(root, item->fileIo, table->localDescriptorsCache, 0, subNodes))
            return -1;
    }
    // The list's root stands for the table, as the library's does.
    SubNode tableNode{kAttachmentTableNode, 0, 0};
    for (const SubNode& node : subNodes)
        if (identifierOf(node) == kAttachmentTableNode)
            tableNode = node;
    ErrorSlot error;
    TreeNode* raw = nullptr;
    if (libcdata_tree_node_initialize(&raw, error.out()) != 1)
        return -1;
    TreeNodePtr list(raw);
    void* tableDescriptor = nullptr;
    if (libpff_item_descriptor_initialize(&tableDescriptor, kAttachmentTableNode, tableNode.dataIdentifier,
                                          tableNode.localDescriptorsIdentifier, values->recovered, error.out()) != 1)
        return -1;
    if (libcdata_tree_node_set_value(list.get(), static_cast<intptr_t*>(tableDescriptor), error.out()) != 1) {
        auto* descriptor = static_cast<intptr_t*>(tableDescriptor);
        libpff_item_descriptor_free(&descriptor, nullptr);
        return -1;
    }
    int found = 0;
    for (const SubNode& node : subNodes) {
        const std::uint32_t identifier = identifierOf(node);
        if (nodeKind(identifier) != NodeKind::Attachment)
            continue;
        if (libpff_item_tree_append_identifier(list.get(), identifier, node.dataIdentifier,
                                               node.localDescriptorsIdentifier, values->recovered, error.out()) != 1)
            return -1;
        ++found;
    }
    // A list the library left part way (a row whose attachment it could not
    // find) goes: the one found here holds every attachment object.
    TreeNodePtr previous(item->subItemTreeNode[kAttachmentList]);
    item->subItemTreeNode[kAttachmentList] = list.release();
    return found;
}

}  // namespace engine
