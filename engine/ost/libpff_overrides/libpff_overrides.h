#pragma once
// The libpff functions this program answers itself, and all the object model
// needs of them. Each definition below takes precedence over the library's
// through the dynamic linker (the programs export them: the engine's link
// options keep every one), mirrors the internals of one libpff release and
// hands whatever it cannot answer exactly as the library would to the
// library's own definition (dlsym(RTLD_NEXT)), so every answer is libpff's.
//
// Version guard: only libpff 20180714 (libpff_get_version(), checked once by
// checkedLibpffRelease()) is served, and each file serves only when the
// library's own definitions of its functions are found; with any other
// release, or a missing definition, every call goes to the library.
//
// Answered here, and why:
//   item_tree_index.cpp    opening a store links each descriptor under its
//                          parent through a pre-order walk, quadratic in the
//                          store's items; reading a folder's messages walks its
//                          sub nodes from the first, quadratic in the folder's:
//       libcdata_tree_node_insert_node
//       libpff_item_tree_get_tree_node_by_identifier
//       libpff_item_tree_get_sub_node_by_identifier
//   attachment_cursor.cpp  libpff finds a message's attachment at an index by
//                          walking its attachment list from an end, so a mail's
//                          attachments read one after another cost time
//                          quadratic in their number (100,000: 2.5 billion
//                          steps, some 45% of the mail's conversion); through
//                          the message's AttachmentCursor (message_sub_nodes.h)
//                          the next one is a step away:
//       libcdata_tree_node_get_sub_node_by_index
//   sub_node_lookup.cpp    libpff finds a message's sub node by identifier by
//                          reading the entries of each branch block of the
//                          message's sub node tree one after another, so the
//                          attachments of a mail, each looked up as they are
//                          listed, cost time quadratic in their number (100,000:
//                          15 million entries read, half of the mail's
//                          conversion once the attachment cursor is in place);
//                          a tree looked in often has its leaves indexed in one
//                          walk, kept only where it answers as the descent does,
//                          and dropped when libpff frees the tree:
//       libpff_local_descriptors_tree_get_value_by_identifier
//       libfdata_tree_free
//                          and the blocks of sub node trees libpff reads are
//                          counted (subNodeBlocksRead), what a walk of a
//                          damaged tree costs:
//       libpff_local_descriptors_read_tree_node
//   name_to_id_index.cpp   libpff finds the name of every named property of
//                          every item it reads by walking the file's whole
//                          name-to-id map, a linked list of thousands to tens
//                          of thousands of names in a real Exchange store (38%
//                          of an OST conversion); an index of each list, built
//                          on its first look-up, answers with the first entry
//                          of each identifier, as the walk meets them, and is
//                          dropped when libpff empties or frees the list:
//       libpff_name_to_id_map_entry_get_entry_by_identifier
//       libcdata_list_empty
//       libcdata_list_free
//   block_index_lookup.cpp every block index entry libpff's own look-up walks
//                          stays in memory until the file is closed (some 6 KB
//                          per converted mail):
//       libpff_offsets_index_set_root_node
//       libpff_offsets_index_free
//       libpff_offsets_index_get_index_value_by_identifier
//   block_decryption.cpp   libpff decodes every block of a store with the
//                          compressible encoding a byte at a time, a twentieth
//                          of a conversion; the PST writer's substitution
//                          (platform/block_encoding) gives the same bytes, 32
//                          at a time:
//       libpff_encryption_decrypt
//   block_checksum.cpp     libpff computes the block CRC a byte at a time, a
//                          sixth of a conversion; the PST writer's
//                          (platform/checksum) gives the same values:
//       libfmapi_checksum_calculate_weak_crc32
//   block_decompression.cpp libpff inflates every compressed block of an
//                          Outlook 2013+ OST with zlib's uncompress, 13% of a
//                          conversion; libdeflate gives the same bytes two to
//                          three times as fast (what it cannot decompress goes
//                          to the library; its one decompressor a thread is
//                          thread-local state, freed with the thread):
//       libpff_decompress_data
//   streamed_value_data.cpp binary values above kStreamedValueThreshold are
//                          read block by block as they are asked for, not whole
//                          into memory with the item's properties:
//       libpff_record_entry_set_value_data_from_list
//       libpff_record_entry_read_buffer
//       libpff_record_entry_clone
//       libpff_internal_record_entry_free
//       libfdata_list_free
//   whole_value_access.cpp every other record entry function that needs a
//                          value's bytes reads a value held block by block whole
//                          first, then the library's function answers: the
//                          libpff_record_entry_get_data*, _get_value*,
//                          _copy_value_data, _copy_object_identifier,
//                          _get_multi_value, _compare_value_with_*,
//                          _set_value_data and _set_value_data_from_stream
//                          functions of the release.
//
// Not a definition, but how libpff reads: windowed_file_io.h hands libpff the
// store through a libbfio handle of the engine's own, which reads the file in
// large aligned windows (libpff's own handle costs every block a seek and a
// read of the file). Nor is plain_unicode_value.h: the engine's string and
// plain-text body reads take a Unicode value from its bytes where libuna's
// conversion (a character at a time, 5% of a conversion) would give exactly
// those, with this release only, and call libpff's functions otherwise.
//
// State kept, and its lifetime:
//   process-wide  the name-to-id index of each list looked up in (until libpff
//                 empties or frees the list; a registry never destroyed);
//                 the block index walk's knowledge of each open file's index
//                 (set_root_node to offsets_index_free) and the values held
//                 block by block (set_value_data_from_list until the entry is
//                 freed or read whole); both live in registries that are never
//                 destroyed, since libpff may close files while static objects
//                 go away. The library's own definitions and each file's guard
//                 are looked up once, on first use, for the program's life.
//                 The index of each sub node tree looked in often (until
//                 libpff frees the tree; a registry never destroyed). A count
//                 of the sub node look-ups the library's walk answered, of the
//                 attachment list nodes its walk passed and of the sub node
//                 look-ups its descent answered.
//   per message   its AttachmentCursor, kept by the model's message object:
//                 nodes of the message's attachment list, which is completed
//                 but never replaced (listAttachmentsFromSubNodes).
//   thread-local  the active ItemTreeIndexScope and SubNodeIndex::Scope (for
//                 their scope); the AttachmentCursor of the getAttachment
//                 under way (for the call); the last 16 block index values
//                 handed out (each valid until 16 more look-ups on the thread,
//                 as the library's cached values go as new ones come); the
//                 value list just taken by a streamed value (until the
//                 caller's libfdata_list_free of it); the active
//                 BlockIndexCrossCheck (tests).

#include "engine/ost/libpff_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

// Whether the loaded libpff is the release whose internals were checked
// against the definitions.
bool checkedLibpffRelease();

// Whether libpff gave the entry an empty value because it could not read the
// value itself (kept in a sub node that is not there or cannot be read);
// false with a release whose internals were not checked.
bool valueDataMissing(libpff_record_entry_t* entry);

// The code page libpff reads the entry's 8-bit string in (the file's when the
// entry was read); 0 with a release whose internals were not checked.
int recordEntryCodePage(libpff_record_entry_t* entry);

// Look-ups an engine's answer was also put to the library for, and those
// whose two answers differed (the cross-checks below). For tests.
class CrossCheckTally {
public:
    std::size_t answered() const { return m_answered; }
    std::size_t differed() const { return m_differed; }

    void count(bool same)
    {
        ++m_answered;
        if (!same)
            ++m_differed;
    }

private:
    std::size_t m_answered = 0;
    std::size_t m_differed = 0;
};

// Item tree: while a scope is active on a thread, inserts made on that
// thread are recorded by descriptor identifier and look-ups from the tree's
// root are answered from the record. Whatever the record cannot answer
// exactly (no scope, another start node, an identifier seen twice, an insert
// under a node it does not know) goes to libpff's own walk.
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

// Sub node look-ups of the whole process that went to libpff's own walk of
// the siblings (no index active, or one that could not answer).
std::size_t subNodeLookUpsWalked();

// Look-ups of a message's sub node by identifier, in the whole process, that
// libpff's own descent of the message's sub node tree answered (the tree
// not yet, or not, indexed: sub_node_lookup.cpp).
std::size_t subNodeDescents();

// Blocks of sub node trees, in the whole process, that libpff has read into
// the nodes of a tree (each read makes as many nodes as the block has
// entries; a sound tree has each of its blocks read once).
std::size_t subNodeBlocksRead();

// While one is alive on a thread, every sub node look-up the index answers
// there is also put to libpff's own descent and the two answers compared.
// For tests.
class SubNodeLookUpCrossCheck : public CrossCheckTally {
public:
    SubNodeLookUpCrossCheck();
    ~SubNodeLookUpCrossCheck();
    SubNodeLookUpCrossCheck(const SubNodeLookUpCrossCheck&) = delete;
    SubNodeLookUpCrossCheck& operator=(const SubNodeLookUpCrossCheck&) = delete;
};

// Name-to-id map: each list's index is built again when the list's length or
// ends have moved since; whatever it cannot answer exactly (an element libcdata
// fails to walk) goes to libpff's own walk.

// Look-ups answered from an index so far, by the whole process.
std::size_t nameToIdLookUpsAnswered();
// Lists indexed now: one for each open file whose names were looked up.
std::size_t nameToIdMapsIndexed();

// While one is alive on a thread, that thread's look-ups go to libpff's own
// walk: what the index's answers are checked against.
class NameToIdWalkScope {
public:
    NameToIdWalkScope();
    ~NameToIdWalkScope();
    NameToIdWalkScope(const NameToIdWalkScope&) = delete;
    NameToIdWalkScope& operator=(const NameToIdWalkScope&) = delete;

private:
    bool m_outer;
};

// Block index: the look-up walks the same pages along the same path as the
// library, read through the library's own bounded page cache, and keeps only
// the pages' entries it hands out. What it cannot answer exactly as the
// library would (a recovered index, a page that is not what its parent says,
// an identifier not in the index) goes to the library's own function.

// While one is alive on a thread, every look-up answered there is also put
// to the library's own function and the two answers compared. For tests.
class BlockIndexCrossCheck : public CrossCheckTally {
public:
    BlockIndexCrossCheck();
    ~BlockIndexCrossCheck();
    BlockIndexCrossCheck(const BlockIndexCrossCheck&) = delete;
    BlockIndexCrossCheck& operator=(const BlockIndexCrossCheck&) = delete;
};

// Streamed values: binary values above this many bytes are read block by
// block, so that an attachment's data costs a few blocks of memory whatever
// its size.
inline constexpr std::uint64_t kStreamedValueThreshold = std::uint64_t(1) << 20;

// How many values are held block by block now, and how many ever were
// (for tests: whether a value took this path).
std::size_t streamedValuesHeld();
std::size_t streamedValuesTotal();

}  // namespace engine
