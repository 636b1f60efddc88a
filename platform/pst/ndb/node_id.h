#pragma once
// NID (MS-PST 2.2.2.1): a node id is a 5-bit type and a 27-bit index.

#include <cstdint>

namespace pst::ndb {

// nidType values (MS-PST 2.2.2.1); the ones the node database itself tells apart.
enum class NodeType : std::uint8_t {
    Hid = 0x00,
    Internal = 0x01,
    NormalFolder = 0x02,
    SearchFolder = 0x03,
    NormalMessage = 0x04,
    Attachment = 0x05,
    SearchUpdateQueue = 0x06,
    SearchCriteriaObject = 0x07,
    AssocMessage = 0x08,
    ContentsTableIndex = 0x0A,
    ReceiveFolderTable = 0x0B,
    OutgoingQueueTable = 0x0C,
    HierarchyTable = 0x0D,
    ContentsTable = 0x0E,
    AssocContentsTable = 0x0F,
    SearchContentsTable = 0x10,
    AttachmentTable = 0x11,
    RecipientTable = 0x12,
    SearchTableIndex = 0x13,
    Ltp = 0x1F,
};

inline constexpr std::uint32_t kNodeTypeCount = 32;
inline constexpr std::uint32_t kMaxNodeIndex = (1u << 27) - 1;

struct NodeId {
    std::uint32_t value = 0;

    constexpr NodeId() = default;
    constexpr explicit NodeId(std::uint32_t raw) : value(raw) {}
    // REQUIRES index <= kMaxNodeIndex.
    static constexpr NodeId make(NodeType type, std::uint32_t index)
    {
        return NodeId{(index << 5) | static_cast<std::uint32_t>(type)};
    }

    constexpr std::uint32_t typeCode() const { return value & 0x1F; }
    constexpr NodeType type() const { return static_cast<NodeType>(typeCode()); }
    constexpr std::uint32_t index() const { return value >> 5; }

    friend constexpr auto operator<=>(const NodeId&, const NodeId&) = default;
};

// Special internal NIDs (MS-PST 2.4.1) the node database must know of.
inline constexpr NodeId kNidMessageStore{0x21};
inline constexpr NodeId kNidRootFolder{0x122};

}  // namespace pst::ndb
