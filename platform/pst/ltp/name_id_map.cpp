/*
 * Reads, extends and writes the two-way mapping between property names and ids. A name's position
 * in m_names is its id less 0x8000, so names are appended and never moved. The constructor decodes
 * the streams, find and add search a hash index kept in step with m_names, and build encodes what
 * was added since its last call before assembling the property context. Although const, build
 * updates m_encoded, so two calls on one map must not overlap.
 */
#include "platform/pst/ltp/name_id_map.h"

#include "platform/checksum/crc.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/store_error.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {
namespace {

// A missing stream counts as corruption even when the map has no names, since build writes all
// three streams regardless.
Bytes binaryOf(const PropertyContext& pc, PropertyTag tag)
{
    auto v = pc.find(tag);
    if (!v)
        throw Error::corrupt("name-to-id map: no property " + hex(tag.value()));
    return v->data();
}

// A slot of the index: the hash's upper 48 bits and a position + 1.
constexpr std::uint64_t kSlotPositionBits = 0xFFFF;
// Positions end at 0x7FFE, so position + 1 is at most 0x7FFF and cannot spill into the hash bits.
static_assert(kMaxNamedProperties < kSlotPositionBits);
constexpr std::size_t kFirstSlotCount = 64;

// The name's hash as its slot holds it (a store's map can hold tens of
// thousands of names, and every named value of every message written looks
// one up).
std::uint64_t slotHash(const PropertyName& name)
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, name.guid.bytes.data(), 8);
    std::memcpy(&high, name.guid.bytes.data() + 8, 8);
    // This hash lives only in memory, so it may depend on the library's std::hash. The value
    // stored in the file comes from nameHash.
    std::uint64_t h = name.isString ? std::hash<std::u16string>{}(name.string) : name.number;
    // Mixing constants of splitmix64: the set GUIDs differ in few bits.
    for (std::uint64_t part : {low, high}) {
        h ^= part + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
    }
    // The low 16 bits are cleared to make room for the position. The result may be 0, yet a filled
    // slot never is, because position + 1 is at least 1.
    return h & ~kSlotPositionBits;
}

}  // namespace

std::uint32_t nameHash(const PropertyName& name)
{
    if (!name.isString)
        return name.number;
    // Only the text is hashed, without the length prefix and padding it has in the string stream.
    return checksum::computeCrc(utf16Bytes(name.string));
}

NameIdMap::NameIdMap(const PropertyContext& pc)
{
    Bytes guids = binaryOf(pc, mapi::PidTagNameidStreamGuid);
    Bytes entries = binaryOf(pc, mapi::PidTagNameidStreamEntry);
    Bytes strings = binaryOf(pc, mapi::PidTagNameidStreamString);
    if (guids.size() % kGuidSize != 0)
        throw Error::corrupt("name-to-id map: GUID stream of " + hex(guids.size()) + " bytes");
    if (entries.size() % kNameIdRecordSize != 0)
        throw Error::corrupt("name-to-id map: entry stream of " + hex(entries.size()) + " bytes");
    for (std::size_t i = 0; i < guids.size(); i += kGuidSize) {
        Guid g;
        std::memcpy(g.bytes.data(), guids.data() + i, kGuidSize);
        m_guids.push_back(g);
    }
    std::size_t count = entries.size() / kNameIdRecordSize;
    if (count > kMaxNamedProperties)
        throw Error::corrupt("name-to-id map: " + hex(count) + " entries");
    // All names are created up front because an entry's wPropIdx, not its place in the stream,
    // decides where it goes.
    m_names.resize(count);
    std::vector<bool> seen(count, false);
    ByteReader r(entries, "NAMEID");
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t id = r.u32();
        std::uint16_t guidAndKind = r.u16();
        std::uint16_t index = r.u16();
        const std::string where = "name-to-id map: entry " + std::to_string(i);
        // With as many entries as names, refusing indexes that are out of range or repeated
        // guarantees that each name is filled exactly once.
        if (index >= count || seen[index])
            throw Error::corrupt(where + ": wPropIdx " + hex(index) + " out of range or taken");
        seen[index] = true;
        PropertyName& name = m_names[index];
        // The low bit is the kind and the rest the GUID index: 7 is a string name with index 3,
        // the first GUID of the stream. Index 0 leaves the name's GUID at its default.
        std::uint16_t wGuid = guidAndKind >> 1;
        if (wGuid == kGuidIndexMapi)
            name.guid = PS_MAPI;
        else if (wGuid == kGuidIndexPublicStrings)
            name.guid = PS_PUBLIC_STRINGS;
        else if (wGuid >= kFirstStreamGuidIndex) {
            if (std::size_t{wGuid} - kFirstStreamGuidIndex >= m_guids.size())
                throw Error::corrupt(where + ": wGuid " + hex(wGuid) + " past the GUID stream");
            name.guid = m_guids[wGuid - kFirstStreamGuidIndex];
        }
        name.isString = (guidAndKind & 1) != 0;
        if (name.isString) {
            // The offset is compared first so that the subtraction cannot wrap. In a stream of 20
            // bytes, offset 12 leaves 8: 4 for the length and at most 4 of text.
            if (id > strings.size() || strings.size() - id < 4)
                throw Error::corrupt(where + ": string offset " + hex(id) + " past the string stream");
            std::uint32_t length = loadU32(strings.data() + id);
            if (length > strings.size() - id - 4 || length % 2 != 0)
                throw Error::corrupt(where + ": string of " + hex(length) + " bytes past the string stream");
            name.string = utf16FromBytes(ByteSpan(strings).subspan(id + 4, length));
        } else {
            name.number = id;
        }
        const std::uint64_t hash = slotHash(name);
        // This must follow the filling of the name and precede its filing: the name is not in the
        // index yet, so a hit is an earlier entry with the same name, which would give one name
        // two ids.
        if (position(name, hash))
            throw Error::corrupt(where + ": name given twice");
        addToIndex(index, hash);
    }
    // Properties that are neither the map's own nor buckets are kept so that build can write them
    // back. Buckets are left out because build derives them from the names.
    for (const PropertyContext::Entry& e : pc.entries()) {
        bool own = e.tag.id >= mapi::PidTagNameidBucketCount.id && e.tag.id <= mapi::PidTagNameidStreamString.id;
        bool bucket = e.tag.id >= mapi::kNameidBucketBase && e.tag.id < mapi::kNameidBucketBase + kNameMapBuckets;
        if (!own && !bucket)
            m_otherProperties.emplace_back(e.tag, pc.get(e.tag.id));
    }
}

std::optional<PropertyId> NameIdMap::find(const PropertyName& name) const
{
    const std::optional<std::size_t> at = position(name, slotHash(name));
    if (!at)
        return std::nullopt;
    return static_cast<PropertyId>(kFirstNamedPropertyId + *at);
}

std::optional<std::size_t> NameIdMap::position(const PropertyName& name, std::uint64_t hash) const
{
    if (m_slots.empty())
        return std::nullopt;
    const std::size_t mask = m_slots.size() - 1;
    // The bits just above the position choose the first slot. The index is at most half full, so
    // the probe must meet an empty slot and end.
    for (std::size_t s = static_cast<std::size_t>(hash >> 16) & mask;; s = (s + 1) & mask) {
        const std::uint64_t slot = m_slots[s];
        if (slot == 0)
            return std::nullopt;
        const std::size_t at = static_cast<std::size_t>(slot & kSlotPositionBits) - 1;
        // Comparing hashes first spares most name comparisons, but different names may share these
        // 48 bits, so equality of the names decides.
        if ((slot & ~kSlotPositionBits) == hash && m_names[at] == name)
            return at;
    }
}

void NameIdMap::addToIndex(std::size_t position, std::uint64_t hash)
{
    const auto file = [](std::vector<std::uint64_t>& slots, std::uint64_t slot) {
        const std::size_t mask = slots.size() - 1;
        std::size_t s = static_cast<std::size_t>(slot >> 16) & mask;
        while (slots[s] != 0)
            s = (s + 1) & mask;
        slots[s] = slot;
    };
    // Grows before filing would pass half full: 64 slots take 32 names, and the 33rd doubles them
    // to 128. Sizes stay powers of two, which the mask needs. Slots carry their own hash bits, so
    // moving them needs no rehashing of names.
    if (2 * (m_filed + 1) > m_slots.size()) {
        std::vector<std::uint64_t> grown(std::max(kFirstSlotCount, 2 * m_slots.size()), 0);
        for (std::uint64_t slot : m_slots)
            if (slot != 0)
                file(grown, slot);
        m_slots = std::move(grown);
    }
    file(m_slots, hash | (position + 1));
    ++m_filed;
}

// Returns null for an id below 0x8000 or past the last name. The pointer refers into m_names, so a
// later add may invalidate it.
const PropertyName* NameIdMap::name(PropertyId id) const
{
    if (id < kFirstNamedPropertyId || std::size_t{id} - kFirstNamedPropertyId >= m_names.size())
        return nullptr;
    return &m_names[id - kFirstNamedPropertyId];
}

PropertyId NameIdMap::add(const PropertyName& name)
{
    const std::uint64_t hash = slotHash(name);
    if (const std::optional<std::size_t> at = position(name, hash))
        return static_cast<PropertyId>(kFirstNamedPropertyId + *at);
    // Tested after the lookup, so a full map still returns the ids of names it has.
    if (m_names.size() >= kMaxNamedProperties)
        throw Error::invalid("name-to-id map: all named property ids are taken");
    // The two well-known sets have fixed indexes and need no place in the GUID stream. Others are
    // appended once, which keeps the indexes in already encoded entries valid.
    if (name.guid != PS_MAPI && name.guid != PS_PUBLIC_STRINGS &&
        std::find(m_guids.begin(), m_guids.end(), name.guid) == m_guids.end())
        m_guids.push_back(name.guid);
    PropertyId id = static_cast<PropertyId>(kFirstNamedPropertyId + m_names.size());
    m_names.push_back(name);
    addToIndex(m_names.size() - 1, hash);
    return id;
}

std::uint16_t NameIdMap::guidIndex(const Guid& g) const
{
    if (g == PS_MAPI)
        return kGuidIndexMapi;
    if (g == PS_PUBLIC_STRINGS)
        return kGuidIndexPublicStrings;
    auto it = std::find(m_guids.begin(), m_guids.end(), g);
    if (it == m_guids.end())
        return kGuidIndexNone;
    return static_cast<std::uint16_t>(kFirstStreamGuidIndex + (it - m_guids.begin()));
}

ndb::NodeContent NameIdMap::build(SubnodeIdSource newSubnodeId) const
{
    ByteWriter guids;
    for (const Guid& g : m_guids)
        guids.bytes(g.bytes);
    ByteWriter& entries = m_encoded.entries;
    ByteWriter& strings = m_encoded.strings;
    std::vector<ByteWriter>& buckets = m_encoded.buckets;
    // Creates the 251 buckets on the first call and changes nothing on later ones, whose records
    // are appended to those already there.
    buckets.resize(kNameMapBuckets);
    for (std::size_t i = m_encoded.count; i < m_names.size(); ++i) {
        const PropertyName& name = m_names[i];
        std::uint16_t guidAndKind = static_cast<std::uint16_t>((guidIndex(name.guid) << 1) | (name.isString ? 1 : 0));
        std::uint32_t key = name.number;
        if (name.isString) {
            // Each string: its byte length, the UTF-16LE text, padding to 4 bytes.
            key = static_cast<std::uint32_t>(strings.size());
            Bytes text = utf16Bytes(name.string);
            strings.u32(static_cast<std::uint32_t>(text.size()));
            strings.bytes(text);
            // The padding is not part of the stored length. A 6-byte text takes 10 bytes with its
            // prefix and gets 2 zeros; the outer modulo gives none when the size is already a
            // multiple of 4.
            strings.zeros((4 - strings.size() % 4) % 4);
        }
        entries.u32(key);
        entries.u16(guidAndKind);
        entries.u16(static_cast<std::uint16_t>(i));
        std::uint32_t hash = nameHash(name);
        // For number 0x8501 with GUID and kind word 6, the XOR is 0x8507, or 34055, which leaves
        // 170 modulo 251. checkBuckets applies the same formula.
        ByteWriter& bucket = buckets[(hash ^ guidAndKind) % kNameMapBuckets];
        bucket.u32(hash);
        bucket.u16(guidAndKind);
        bucket.u16(static_cast<std::uint16_t>(i));
    }
    m_encoded.count = m_names.size();
    PropertyContextBuilder pc(std::move(newSubnodeId));
    for (const auto& [tag, value] : m_otherProperties)
        pc.set(tag, value);
    pc.set(mapi::PidTagNameidBucketCount, PropertyValue::integer32(static_cast<std::int32_t>(kNameMapBuckets)));
    pc.set(mapi::PidTagNameidStreamGuid, PropertyValue::binary(guids.data()));
    pc.set(mapi::PidTagNameidStreamEntry, PropertyValue::binary(entries.data()));
    pc.set(mapi::PidTagNameidStreamString, PropertyValue::binary(strings.data()));
    // Empty buckets get no property at all.
    for (std::size_t b = 0; b < kNameMapBuckets; ++b)
        if (buckets[b].size() > 0)
            pc.set({static_cast<PropertyId>(mapi::kNameidBucketBase + b), PropertyType::Binary},
                   PropertyValue::binary(buckets[b].data()));
    return pc.build();
}

}  // namespace pst::ltp
