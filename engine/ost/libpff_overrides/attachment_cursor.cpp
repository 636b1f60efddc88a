// A message's attachments by index, a step from the one before.
//
// libpff_message_get_attachment finds the attachment at an index with
// libcdata_tree_node_get_sub_node_by_index on the message's attachment list,
// which walks the list from its first or last node: a mail of n attachments
// read one after another costs n * n / 4 steps (100,000 attachments: 2.5
// billion). This unit defines that libcdata function, which takes precedence
// over the library's through the dynamic linker: while getAttachment is
// under way on a thread, a look-up in the list its cursor follows of the
// node the cursor gave last, or of the one after it, is answered from the
// cursor; everything else, and every look-up of any other tree, goes to
// libpff's own function. The list is libpff's and only read here.

#include "engine/ost/libpff_overrides/libpff_internals.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/libpff_overrides/message_sub_nodes.h"
#include "engine/ost/pff_handles.h"

#include <atomic>

using TreeNode = engine::pff_layout::TreeNode;

extern "C" {
// The library's own definition, which ours takes precedence over.
int libcdata_tree_node_get_sub_node_by_index(TreeNode* node, int index, TreeNode** sub, libpff_error_t** error);

// Exported by libpff (its embedded libcdata) and used as they are.
int libcdata_tree_node_get_number_of_sub_nodes(TreeNode* node, int* count, libpff_error_t** error);
int libcdata_tree_node_get_next_node(TreeNode* node, TreeNode** next, libpff_error_t** error);
int libcdata_tree_node_get_parent_node(TreeNode* node, TreeNode** parent, libpff_error_t** error);
}

namespace engine {

namespace {

using SubNodeByIndex = decltype(&libcdata_tree_node_get_sub_node_by_index);

SubNodeByIndex librarySubNodeByIndex()
{
    static const SubNodeByIndex function = libraryDefinition<SubNodeByIndex>(
        "libcdata_tree_node_get_sub_node_by_index");
    return function;
}

bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && librarySubNodeByIndex() != nullptr;
    return checked;
}

int subNodeCount(TreeNode* node)
{
    ErrorSlot error;
    int count = -1;
    if (libcdata_tree_node_get_number_of_sub_nodes(node, &count, error.out()) != 1)
        return -1;
    return count;
}

thread_local AttachmentCursor* t_activeCursor = nullptr;
std::atomic<std::size_t> g_nodesWalked{0};

// The nodes libcdata's walk passes to reach `index` of `count`: it starts at
// the end nearer to it.
std::size_t walkLength(int index, int count)
{
    return static_cast<std::size_t>(index < count / 2 ? index + 1 : count - index);
}

}  // namespace

void AttachmentCursor::follow(void* list)
{
    if (list == m_list)
        return;
    m_list = list;
    m_node = nullptr;
    m_index = -1;
    m_count = -1;
}

int AttachmentCursor::step(void* list, int index, void** sub)
{
    auto* tree = static_cast<TreeNode*>(list);
    // The library's own complaints (no list, nowhere to answer) are its to make.
    if (!tree || tree != m_list || !m_node || !sub)
        return 0;
    const int count = subNodeCount(tree);
    // A list that changed length since may hold other nodes where the cursor stands.
    if (count != m_count || index < 0 || index >= count)
        return 0;
    if (index == m_index) {
        *sub = m_node;
        return 1;
    }
    if (index != m_index + 1)
        return 0;
    ErrorSlot error;
    TreeNode* next = nullptr;
    TreeNode* parent = nullptr;
    if (libcdata_tree_node_get_next_node(static_cast<TreeNode*>(m_node), &next, error.out()) != 1 || !next ||
        libcdata_tree_node_get_parent_node(next, &parent, error.out()) != 1 || parent != tree)
        return 0;
    m_node = next;
    m_index = index;
    *sub = next;
    return 1;
}

void AttachmentCursor::remember(void* list, int index, void* sub)
{
    if (list != m_list || !sub)
        return;
    m_node = sub;
    m_index = index;
    m_count = subNodeCount(static_cast<TreeNode*>(list));
}

int getAttachment(libpff_item_t* message, AttachmentCursor& cursor, int index, libpff_item_t** attachment,
                  libpff_error_t** error)
{
    if (!message || !checkedLibrary() || t_activeCursor)
        return libpff_message_get_attachment(message, index, attachment, error);
    // Null until the library has read the list: this call's look-up then
    // walks, and the next one follows the list it made.
    cursor.follow(reinterpret_cast<pff_layout::Item*>(message)->subItemTreeNode[pff_layout::kAttachmentList]);
    t_activeCursor = &cursor;
    const int result = libpff_message_get_attachment(message, index, attachment, error);
    t_activeCursor = nullptr;
    return result;
}

std::size_t attachmentListNodesWalked()
{
    return g_nodesWalked.load(std::memory_order_relaxed);
}

}  // namespace engine

extern "C" {

int libcdata_tree_node_get_sub_node_by_index(TreeNode* node, int index, TreeNode** sub, libpff_error_t** error)
{
    engine::AttachmentCursor* cursor = engine::t_activeCursor;
    if (!cursor || !node || node != cursor->list())
        return engine::librarySubNodeByIndex()(node, index, sub, error);
    if (cursor->step(node, index, reinterpret_cast<void**>(sub)) == 1)
        return 1;
    const int result = engine::librarySubNodeByIndex()(node, index, sub, error);
    if (result == 1 && sub) {
        engine::g_nodesWalked.fetch_add(engine::walkLength(index, engine::subNodeCount(node)),
                                        std::memory_order_relaxed);
        cursor->remember(node, index, *sub);
    }
    return result;
}

}  // extern "C"
