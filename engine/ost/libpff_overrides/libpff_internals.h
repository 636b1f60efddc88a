#pragma once
// What the definitions that read a message's sub nodes and sub item lists
// know of libpff 20180714: its item as its shared library lays it out on
// LP64 Linux, and the functions of its embedded libfdata they read a sub
// node tree with; read and changed only with checkedLibpffRelease().

#include "engine/ost/libpff_api.h"

#include <cstddef>
#include <cstdint>

// libpff's internal objects, opaque here.
using tarvel_pff_data_tree = struct tarvel_libfdata_tree;
using tarvel_pff_data_tree_node = struct tarvel_libfdata_tree_node;

// Exported by libpff (its embedded libfdata) and used as they are.
extern "C" {
int libfdata_tree_get_root_node(tarvel_pff_data_tree* tree, tarvel_pff_data_tree_node** root, libpff_error_t** error);
int libfdata_tree_node_is_deleted(tarvel_pff_data_tree_node* node, libpff_error_t** error);
int libfdata_tree_node_is_leaf(tarvel_pff_data_tree_node* node, void* fileIo, void* cache, std::uint8_t flags,
                               libpff_error_t** error);
int libfdata_tree_node_get_number_of_sub_nodes(tarvel_pff_data_tree_node* node, void* fileIo, void* cache, int* count,
                                               std::uint8_t flags, libpff_error_t** error);
int libfdata_tree_node_get_sub_node_by_index(tarvel_pff_data_tree_node* node, void* fileIo, void* cache, int index,
                                             tarvel_pff_data_tree_node** sub, std::uint8_t flags,
                                             libpff_error_t** error);
int libfdata_tree_node_get_node_value(tarvel_pff_data_tree_node* node, void* fileIo, void* cache, intptr_t** value,
                                      std::uint8_t flags, libpff_error_t** error);
}

namespace engine::pff_layout {

using TreeNode = struct tarvel_libcdata_tree_node;
using DataTree = tarvel_pff_data_tree;
using DataTreeNode = tarvel_pff_data_tree_node;

// libpff_item_values_t (libpff_item_values.h).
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

// The start of libpff_table_t: its sub node tree and cache.
struct TableStart {
    unsigned char before[56];
    DataTree* localDescriptorsTree;
    void* localDescriptorsCache;
};

// libpff_internal_item_t (libpff_item.h).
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
// libpff_item_initialize allocates 0x88 bytes; the message's attachment list
// is at 0x40.
static_assert(offsetof(Item, itemValues) == 0x28 && offsetof(Item, subItemTreeNode) == 0x40 &&
              offsetof(Item, subItemValues) == 0x60 && sizeof(Item) == 0x88);

inline constexpr int kAttachmentList = 0;  // LIBPFF_MESSAGE_SUB_ITEM_ATTACHMENTS
inline constexpr int kRecipientList = 1;   // LIBPFF_MESSAGE_SUB_ITEM_RECIPIENTS

// The start of libpff_local_descriptor_value_t: a sub node, as an entry of a
// leaf block gives it, or, for an entry of a branch block, its key and (in
// dataIdentifier) the block below it.
struct SubNode {
    std::uint64_t identifier;
    std::uint64_t dataIdentifier;
    std::uint64_t localDescriptorsIdentifier;
};

}  // namespace engine::pff_layout
