#pragma once
// An index over the item tree libpff builds while it opens a file.
//
// libpff links each descriptor of a file under its parent by looking the
// parent up with a pre-order walk of the tree built so far, so opening a store
// costs time quadratic in its items. This unit defines two of libpff's own
// functions (the tree's insert and that look-up), which take precedence over
// the library's through the dynamic linker: while a scope is active on a
// thread, inserts made on that thread are recorded by descriptor identifier
// and look-ups from the tree's root are answered from the record. Whatever
// the record cannot answer exactly (no scope, another start node, an
// identifier seen twice, an insert under a node it does not know) goes to
// libpff's own function, so every answer is the one libpff's walk gives.
//
// Only the libpff release whose internals were checked is indexed; with any
// other every call goes to the library.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

class ItemTreeIndex;

// Active on the constructing thread until destroyed; wrap exactly one
// libpff_file_open in it. Scopes do not nest: one made while another is
// active on the thread stays inactive. The record points into the library's
// tree and is dropped with the scope, before anything can free that tree.
class ItemTreeIndexScope {
public:
    ItemTreeIndexScope();
    ~ItemTreeIndexScope();
    ItemTreeIndexScope(const ItemTreeIndexScope&) = delete;
    ItemTreeIndexScope& operator=(const ItemTreeIndexScope&) = delete;

    bool active() const { return m_index != nullptr; }
    // Inserts recorded and look-ups answered from the record so far.
    std::size_t recordedInserts() const;
    std::size_t answeredLookUps() const;

private:
    std::unique_ptr<ItemTreeIndex> m_index;
};

// The sub nodes of one node of the item tree by identifier. libpff finds each
// message of a folder by walking the folder's sub nodes from the first, which
// makes reading all of a folder's messages quadratic in their number. One
// index serves one folder: its owner keeps it while the file is open and
// activates it on its thread around the library calls that look the folder's
// messages up. The first sub node with an identifier is the one recorded,
// as libpff's walk finds it; anything unexpected goes to the walk.
class SubNodeIndex {
public:
    SubNodeIndex() = default;
    SubNodeIndex(const SubNodeIndex&) = delete;
    SubNodeIndex& operator=(const SubNodeIndex&) = delete;

    // Active on the constructing thread until destroyed; does not nest.
    class Scope {
    public:
        explicit Scope(SubNodeIndex& index);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_active = false;
    };

    // Look-ups answered from the index so far.
    std::size_t answeredLookUps() const { return m_answered; }

    // libpff's answer for the sub node of `node` with that identifier
    // (1 found, 0 not), or -2 when only its walk can give it. Nodes are the
    // library's, opaque here.
    int lookUp(void* node, std::uint32_t identifier, void** result);

private:
    bool rebuild(void* node);

    void* m_node = nullptr;
    int m_subNodes = -1;  // the node's count when the index was built; -1: not usable
    std::unordered_map<std::uint32_t, void*> m_subNodesById;
    std::size_t m_answered = 0;
};

}  // namespace engine
