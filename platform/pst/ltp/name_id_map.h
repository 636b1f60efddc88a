#pragma once
// The name-to-id map ([MS-PST] 2.4.7): the store-wide table that gives named
// properties (a property set GUID with a number or a string) their property
// ids from 0x8000 up. It lives in the property context of node 0x61 as a GUID
// stream, an entry stream, a string stream and 251 hash buckets.

#include "platform/mapi_tags/long_ids.h"
#include "platform/pst/bytes.h"
#include "platform/pst/ltp/guid.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/property_type_sizes.h"
#include "platform/pst/ndb/node_content.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pst::ltp {

struct PropertyName {
    Guid guid;
    bool isString = false;
    std::uint32_t number = 0;  // the LID of a numeric name
    std::u16string string;     // the name of a string name

    static PropertyName numeric(const Guid& g, std::uint32_t lid) { return {g, false, lid, {}}; }
    static PropertyName numeric(mapi::LongId id)
    {
        return numeric(Guid::fromFields(static_cast<std::uint32_t>(id.set), 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}),
                       id.lid);
    }
    static PropertyName named(const Guid& g, std::u16string name) { return {g, true, 0, std::move(name)}; }
    friend bool operator==(const PropertyName&, const PropertyName&) = default;
    friend auto operator<=>(const PropertyName&, const PropertyName&) = default;
};

// The hash value a name is filed under: the number, or the PST CRC of the
// UTF-16LE string (MS-PST 2.4.7.4).
std::uint32_t nameHash(const PropertyName& name);

class NameIdMap {
public:
    NameIdMap() = default;
    // Reads the map from its property context. Throws pst::Error (Corrupt)
    // when a stream is damaged.
    explicit NameIdMap(const PropertyContext& pc);

    std::size_t size() const { return m_names.size(); }
    // Names by property id - 0x8000.
    const std::vector<PropertyName>& names() const { return m_names; }
    std::optional<PropertyId> find(const PropertyName& name) const;
    const PropertyName* name(PropertyId id) const;
    // The id of the name, adding it when new. Throws pst::Error (Invalid)
    // when all 0x7FFF ids are taken.
    PropertyId add(const PropertyName& name);

    // The map's property context; streams larger than a heap item go into
    // subnodes with ids from the source. Names are only ever appended, so the
    // streams of one build are kept and the next encodes only the names added
    // since: a store writes the map at each commit that added names.
    ndb::NodeContent build(SubnodeIdSource newSubnodeId = {}) const;

private:
    // wGuid of a GUID: 1 and 2 for PS_MAPI and PS_PUBLIC_STRINGS, 3 + its index in the GUID stream.
    std::uint16_t guidIndex(const Guid& g) const;
    // The index of m_names: where the name with that slot hash stands, if anywhere.
    std::optional<std::size_t> position(const PropertyName& name, std::uint64_t hash) const;
    // Files m_names[position] under its slot hash, growing the index as needed.
    void addToIndex(std::size_t position, std::uint64_t hash);

    std::vector<PropertyName> m_names;
    // Open addressing, linear probing, at most half full: a slot holds a
    // name's hash in its upper 48 bits and its position in m_names + 1 in the
    // lower 16 (0: empty). Flat, since in a map of tens of thousands of names
    // each node a look-up passes through is a cache miss of its own.
    std::vector<std::uint64_t> m_slots;
    std::size_t m_filed = 0;
    std::vector<Guid> m_guids;
    std::vector<std::pair<PropertyTag, PropertyValue>> m_otherProperties;

    // The entry, string and bucket streams of the first `count` names.
    struct EncodedStreams {
        std::size_t count = 0;
        ByteWriter entries;
        ByteWriter strings;
        std::vector<ByteWriter> buckets;
    };
    mutable EncodedStreams m_encoded;
};

}  // namespace pst::ltp
