/*
 * Collects property values in memory and lays them out as a property context node. set() and
 * remove() edit m_values, which is sorted lazily; build() calls layOut(), which places values in
 * their records, the heap or subnodes. When the heap has too many pages, build() marks large
 * values in m_spilled and lays out again. Ids in m_subnodeIds carry over between layouts, so a
 * value keeps its id while it stays in a subnode. setLaidOut() patches the output of the last
 * build() in place.
 */
#include "platform/pst/ltp/property_context_builder.h"

#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <algorithm>
#include <functional>

namespace pst::ltp {

namespace {

template <typename Values>
auto findValue(Values& values, PropertyId id)
{
    auto it = std::lower_bound(values.begin(), values.end(), id,
                               [](const auto& e, PropertyId key) { return e.first < key; });
    return it != values.end() && it->first == id ? it : values.end();
}

// The HNID field of a PC record holds a value of 4 bytes or fewer itself.
std::uint32_t inlineHnid(const PropertyValue& value)
{
    // Low byte first, so bytes 34 12 become 0x00001234 and unused high bytes stay zero. More than
    // 4 bytes would shift past the width of the field.
    std::uint32_t hnid = 0;
    for (std::size_t i = 0; i < value.data().size(); ++i)
        hnid |= std::to_integer<std::uint32_t>(value.data()[i]) << (8 * i);
    return hnid;
}

}  // namespace

PropertyContextBuilder::PropertyContextBuilder(SubnodeIdSource newSubnodeId) : m_newSubnodeId(std::move(newSubnodeId))
{
}

PropertyContextBuilder PropertyContextBuilder::from(const PropertyContext& pc, SubnodeIdSource newSubnodeId)
{
    PropertyContextBuilder b(std::move(newSubnodeId));
    b.m_values.reserve(pc.entries().size());
    for (const PropertyContext::Entry& e : pc.entries()) {
        b.m_values.emplace_back(e.tag.id, pc.get(e.tag.id));
        b.m_sorted = b.m_sorted && (b.m_values.size() == 1 || b.m_values[b.m_values.size() - 2].first < e.tag.id);
        // An inline slot holds data, zero means empty and a heap id is given out anew by the next
        // layout, so just a subnode's id is worth keeping.
        if (!isInlineInPropertyContext(e.tag.type) && e.valueHnid != 0 && !isHeapId(e.valueHnid))
            b.m_subnodeIds[e.tag.id] = e.valueHnid;
    }
    return b;
}

void PropertyContextBuilder::set(PropertyTag tag, PropertyValue value)
{
    if (tag.type != value.type())
        throw Error::invalid("PC: property " + hex(tag.value()) + " given a value of type " +
                             hex(static_cast<std::uint16_t>(value.type())));
    // Setting a plain value takes the property back from a caller's subnode; left in place, the
    // old entry would win in layOut().
    if (!m_callerSubnodes.empty())  // mostly empty: a message's PC sets a hundred values
        m_callerSubnodes.erase(tag.id);
    // Ids arriving in ascending order keep the list sorted at no cost. After 0x0037 and 0x0E07,
    // setting 0x001A finds no match, so it is appended and m_sorted drops; from then on duplicates
    // are appended too, until sorted() runs.
    if (m_sorted && !m_values.empty() && tag.id <= m_values.back().first) {
        // A value set again once sorted (the size set after a first build) takes its place.
        if (auto it = findValue(m_values, tag.id); it != m_values.end()) {
            it->second = std::move(value);
            return;
        }
        m_sorted = false;
    }
    m_values.emplace_back(tag.id, std::move(value));
}

// Const, yet it may rewrite m_values: a sort invalidates earlier pointers into it, and concurrent
// calls on one builder need a lock.
const PropertyContextBuilder::Values& PropertyContextBuilder::sorted() const
{
    if (m_sorted)
        return m_values;
    // Keys of id and position sort cheaper than the values, which then move
    // once; of the values set for one id the last one is kept.
    std::vector<std::uint64_t> keys(m_values.size());
    // Equal ids sort in the order they were set. Id 0x0037 set at positions 0 and 3 gives two
    // neighbouring keys, and the first is skipped because the next has the same id.
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = (std::uint64_t{m_values[i].first} << 32) | i;
    std::sort(keys.begin(), keys.end());
    Values out;
    out.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k + 1 < keys.size() && (keys[k + 1] >> 32) == (keys[k] >> 32))
            continue;
        out.push_back(std::move(m_values[keys[k] & 0xFFFFFFFFu]));
    }
    m_values = std::move(out);
    m_sorted = true;
    return m_values;
}

PropertyContextBuilder::Values& PropertyContextBuilder::sorted()
{
    std::as_const(*this).sorted();
    return m_values;
}

void PropertyContextBuilder::setInSubnode(PropertyTag tag, std::uint32_t nid)
{
    if (isInlineInPropertyContext(tag.type))
        throw Error::invalid("PC: property " + hex(tag.value()) + " is held inline, never in a subnode");
    set(tag, PropertyValue(tag.type, {}));
    // set() has just cleared the caller entry for this id, so the new one must be added after it.
    // The empty value remains to give the record its type.
    m_subnodeIds.erase(tag.id);
    m_callerSubnodes.insert_or_assign(tag.id, nid);
}

bool PropertyContextBuilder::remove(PropertyId id)
{
    m_subnodeIds.erase(id);
    m_callerSubnodes.erase(id);
    Values& values = sorted();
    auto it = findValue(values, id);
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

// The pointer goes into m_values and may dangle after the next set() or remove().
const PropertyValue* PropertyContextBuilder::find(PropertyId id) const
{
    const Values& values = sorted();
    auto it = findValue(values, id);
    return it == values.end() ? nullptr : &it->second;
}

std::vector<std::pair<PropertyTag, PropertyValue>> PropertyContextBuilder::takeValues() &&
{
    std::vector<std::pair<PropertyTag, PropertyValue>> out;
    // This call also sorts and drops superseded duplicates, which the loop over m_values relies
    // on.
    out.reserve(sorted().size());
    for (auto& [id, value] : m_values)
        out.emplace_back(PropertyTag{id, value.type()}, std::move(value));
    m_values.clear();
    m_subnodeIds.clear();
    m_callerSubnodes.clear();
    return out;
}

bool PropertyContextBuilder::inHeap(PropertyId id, const PropertyValue& value) const
{
    const std::size_t size = value.data().size();
    return !isInlineInPropertyContext(value.type()) && size > 0 && size <= kMaxHeapItem &&
           (m_callerSubnodes.empty() || !m_callerSubnodes.count(id)) && (m_spilled.empty() || !m_spilled.count(id));
}

ndb::NodeContent PropertyContextBuilder::build()
{
    // Spilling is decided afresh, so a value spilled last time can return to the heap if others
    // shrank.
    m_spilled.clear();
    ndb::NodeContent out = layOut();
    // A heap of more pages than readers take sends its largest values to
    // subnodes, enough of them to free the pages over the bound, until it fits.
    while (out.blocks.size() > kMaxPropertyContextPages) {
        std::vector<std::pair<std::size_t, PropertyId>> candidates;
        for (const auto& [id, value] : sorted())
            if (inHeap(id, value))
                candidates.emplace_back(value.data().size(), id);
        if (candidates.empty())
            break;  // records alone fill the pages: nothing left to move
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        // Two pages over the bound ask for two pages' worth of value bytes, taken largest first.
        // This is an estimate, hence the loop; each pass spills at least one more value, so it
        // ends.
        const std::size_t excess = (out.blocks.size() - kMaxPropertyContextPages) * kHeapPageSize;
        std::size_t freed = 0;
        for (const auto& [size, id] : candidates) {
            m_spilled.insert(id);
            freed += size;
            if (freed >= excess)
                break;
        }
        out = layOut();
    }
    // A value that moved back into the heap frees its subnode id.
    std::erase_if(m_subnodeIds, [&](const auto& kv) { return !out.subnodes.count(kv.second); });
    return out;
}

void PropertyContextBuilder::setLaidOut(PropertyTag tag, PropertyValue value, ndb::NodeContent& built)
{
    // find() also sorts m_values, so the set() at the end replaces the value in place.
    const PropertyValue* now = find(tag.id);
    if (!isInlineInPropertyContext(tag.type) || value.type() != tag.type || !now || now->type() != tag.type ||
        m_callerSubnodes.count(tag.id))
        throw Error::invalid("PC: property " + hex(tag.value()) + " is no inline value the last build laid out");
    // The record in the built heap: its data is wPropType, then the value.
    const Heap heap(built);
    const std::optional<ByteSpan> record = lookUpInBTree(heap, heap.userRoot(), tag.id);
    if (!record || record->size() != kPcDataSize || loadU16(record->data()) != static_cast<std::uint16_t>(tag.type))
        throw Error::invalid("PC: the build given holds no property " + hex(tag.value()));
    const std::uint32_t hnid = inlineHnid(value);
    // The blocks are separate allocations, and the built-in <= gives no dependable order for
    // pointers into different arrays; std::less_equal does.
    const std::less_equal<const std::byte*> notAfter;
    for (Bytes& block : built.blocks) {
        if (notAfter(block.data(), record->data()) &&
            notAfter(record->data() + kPcDataSize, block.data() + block.size())) {
            storeU32(block.data() + (record->data() - block.data()) + 2, hnid);
            break;
        }
    }
    set(tag, std::move(value));
}

ndb::NodeContent PropertyContextBuilder::layOut()
{
    ndb::NodeContent out;
    HeapBuilder heap(kClientProperties);
    // Reserved before the values, so the header's id is known early; its content follows in
    // buildBTreeAt(), once the records are complete.
    std::uint32_t header = heap.reserve(kBTreeHeaderSize);
    const Values& values = sorted();
    ByteWriter records(values.size() * (kPcKeySize + kPcDataSize));
    for (const auto& [id, value] : values) {
        std::uint32_t hnid = 0;
        const Bytes& data = value.data();
        // Checked first because setInSubnode() stores an empty value, which would otherwise get
        // HNID 0.
        if (auto caller = m_callerSubnodes.empty() ? m_callerSubnodes.end() : m_callerSubnodes.find(id);
            caller != m_callerSubnodes.end()) {
            hnid = caller->second;
        } else if (isInlineInPropertyContext(value.type())) {
            hnid = inlineHnid(value);
        } else if (data.empty()) {
            hnid = 0;
        } else if (inHeap(id, value)) {
            hnid = heap.allocate(data);
        } else {
            auto known = m_subnodeIds.find(id);
            if (known == m_subnodeIds.end()) {
                if (!m_newSubnodeId)
                    throw Error::invalid("PC: property " + hex(id) + " of " + hex(data.size()) +
                                         " bytes needs a subnode, and no subnode ids were given");
                // The id is remembered, so another layout reuses it and does not draw a new one
                // from the source.
                known = m_subnodeIds.emplace(id, m_newSubnodeId()).first;
            }
            hnid = known->second;
            out.subnodes[hnid] = ndb::NodeContent::fromStream(data);
        }
        // A record is 2 bytes of key and 6 of data. Records come out in ascending id order, which
        // the reader's binary search needs.
        records.u16(id);
        records.u16(static_cast<std::uint16_t>(value.type()));
        records.u32(hnid);
    }
    buildBTreeAt(heap, header, kPcKeySize, kPcDataSize, records.data());
    heap.setUserRoot(header);
    out.blocks = heap.build();
    return out;
}

}  // namespace pst::ltp
