/*
 * Reads a node's heap as a table of properties and turns stored records into values on request.
 * The constructor checks the heap signature and the record shape, then copies the BTH records into
 * m_entries; values stay where they are until asked for. A lookup goes through entry(), a binary
 * search, and then decode(), which takes the value from the record itself or follows its HNID with
 * resolveHnid(). Lookups depend on the entries being in ascending id order.
 */
#include "platform/pst/ltp/property_context.h"

#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/store_error.h"

#include <algorithm>

namespace pst::ltp {

bool isInlineInPropertyContext(PropertyType type)
{
    // Variable-size and multi-valued types have no fixed size and so are not inline; neither is an
    // 8-byte Integer64. Null, of size 0, is.
    auto size = fixedSize(type);
    return size && *size <= 4;
}

Bytes resolveHnid(const Heap& heap, const ndb::NodeContent& content, std::uint32_t hnid)
{
    // Zero stands for an empty value, which is how the builder writes one.
    if (hnid == 0)
        return {};
    if (isHeapId(hnid)) {
        ByteSpan item = heap.item(hnid);
        return Bytes(item.begin(), item.end());
    }
    auto it = content.subnodes.find(hnid);
    if (it == content.subnodes.end())
        throw Error::corrupt("HNID " + hex(hnid) + " names no heap item and no subnode");
    return it->second.joined();
}

PropertyContext::PropertyContext(const ndb::NodeContent& content) : m_content(content), m_heap(content)
{
    if (m_heap.clientSignature() != kClientProperties)
        throw Error::corrupt("PC: HN bClientSig " + hex(m_heap.clientSignature()) + ", expected " +
                             hex(kClientProperties));
    BTreeOnHeap tree(m_heap, m_heap.userRoot());
    if (tree.keySize() != kPcKeySize || tree.dataSize() != kPcDataSize)
        throw Error::corrupt("PC: BTH of " + hex(tree.keySize()) + "-byte keys and " + hex(tree.dataSize()) +
                             "-byte data, expected 2 and 6");
    m_entries.reserve(tree.size());
    for (const BTreeOnHeap::Record& r : tree.records()) {
        Entry e;
        e.tag.id = loadU16(r.key.data());
        // Record data is the type in bytes 0-1 and the value or HNID in bytes 2-5.
        e.tag.type = static_cast<PropertyType>(loadU16(r.data.data()));
        e.valueHnid = loadU32(r.data.data() + 2);
        m_entries.push_back(e);
    }
}

std::vector<PropertyTag> PropertyContext::tags() const
{
    std::vector<PropertyTag> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.push_back(e.tag);
    return out;
}

const PropertyContext::Entry* PropertyContext::entry(PropertyId id) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                               [](const Entry& e, PropertyId k) { return e.tag.id < k; });
    return it != m_entries.end() && it->tag.id == id ? &*it : nullptr;
}

PropertyValue PropertyContext::decode(const Entry& e) const
{
    Bytes data;
    if (isInlineInPropertyContext(e.tag.type)) {
        // Low byte first, the reverse of the builder's inlineHnid(): an Integer16 with 0x1234 in
        // the slot gives 34 12, and the slot's upper two bytes are ignored.
        std::size_t size = *fixedSize(e.tag.type);
        for (std::size_t i = 0; i < size; ++i)
            data.push_back(static_cast<std::byte>((e.valueHnid >> (8 * i)) & 0xFF));
    } else {
        data = resolveHnid(m_heap, m_content, e.valueHnid);
    }
    try {
        // The value's constructor checks sizes and reports Invalid; stored bytes that fail are
        // damage, so the error is rethrown as Corrupt with the tag.
        return PropertyValue(e.tag.type, std::move(data));
    } catch (const Error& err) {
        throw Error::corrupt("PC: property " + hex(e.tag.value()) + ": " + err.what());
    }
}

std::optional<PropertyValue> PropertyContext::find(PropertyId id) const
{
    const Entry* e = entry(id);
    if (!e)
        return std::nullopt;
    return decode(*e);
}

std::optional<PropertyValue> PropertyContext::find(PropertyTag tag) const
{
    const Entry* e = entry(tag.id);
    if (!e || e->tag.type != tag.type)
        return std::nullopt;
    return decode(*e);
}

PropertyValue PropertyContext::get(PropertyId id) const
{
    auto v = find(id);
    if (!v)
        throw Error::notFound("PC: no property " + hex(id));
    return std::move(*v);
}

PropertyValue PropertyContext::get(PropertyTag tag) const
{
    auto v = find(tag);
    if (!v)
        throw Error::notFound("PC: no property " + hex(tag.value()));
    return std::move(*v);
}

}  // namespace pst::ltp
