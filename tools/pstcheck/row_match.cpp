/*
 * Turns property values and tags into text, compares one table row with the object it lists, and
 * remembers which table listed each object. The comparison walks the table's columns and formats
 * cell and property through the same function, so both sides read alike in a finding. Listings is
 * filled by add, and reportUnlisted must wait until the tables have been walked, because it
 * reports any node of the asked kind still absent from the map.
 */
#include "tools/pstcheck/row_match.h"

#include "platform/mapi_tags/property_tags.h"

#include <cstdio>

using namespace pst;
using namespace pst::ltp;

namespace pstcheck {

namespace {

std::string utf8(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98
        // 80. The ++i consumes the low half so that the loop does not encode it again.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00u);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string hexBytes(const Bytes& data)
{
    // A value of 33 bytes shows 64 hex digits and then "... (33 bytes)", so the full length is
    // known even when the bytes are cut.
    constexpr std::size_t kShown = 32;
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < data.size() && i < kShown; ++i) {
        std::snprintf(b, sizeof b, "%02x", std::to_integer<unsigned>(data[i]));
        out += b;
    }
    if (data.size() > kShown)
        out += "... (" + std::to_string(data.size()) + " bytes)";
    return out.empty() ? "(empty)" : out;
}

}  // namespace

std::string describe(const PropertyValue& value)
{
    // An accessor that throws Error ends up at the hex dump below, like a type without a case, so
    // a malformed value still gets shown.
    try {
        switch (value.type()) {
        case PropertyType::Integer16:
            return std::to_string(value.asInteger16());
        case PropertyType::Integer32:
            return std::to_string(value.asInteger32());
        case PropertyType::Integer64:
            return std::to_string(value.asInteger64());
        case PropertyType::Boolean:
            return value.asBoolean() ? "true" : "false";
        case PropertyType::String:
            return "\"" + utf8(value.asString()) + "\"";
        case PropertyType::String8:
            return "\"" + value.asString8() + "\"";
        default:
            break;
        }
    } catch (const Error&) {
    }
    return hexBytes(value.data());
}

std::string describeTag(PropertyTag tag)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", tag.value());
    return b;
}

void compareRowWithObject(const std::string& where, const TableContext& table, std::size_t row,
                          const PropertyContext& object, CheckContext& ctx, const RowLeeway& leeway)
{
    for (const ColumnDescriptor& column : table.columns()) {
        if (column.tag == mapi::PidTagLtpRowId || column.tag == mapi::PidTagLtpRowVer)
            continue;
        // Looked up by id alone, so that a property stored under another type is found and
        // reported as a type mismatch instead of passing as absent.
        std::optional<PropertyValue> property = object.find(column.tag.id);
        if (!property)
            continue;
        const std::string what = where + ", property " + describeTag(column.tag) + ": ";
        std::optional<PropertyValue> cell = table.cell(row, column);
        if (!cell) {
            if (!leeway.cellsOptional)
                ctx.report(what + "the row has no cell, the object has " + describe(*property));
        } else if (property->type() != column.tag.type) {
            // The leeway is asked only once the types agree and the values differ; an empty
            // accepts function allows no difference.
            ctx.report(what + "the object stores it as type " + hex(static_cast<std::uint16_t>(property->type())));
        } else if (!(*cell == *property) && !(leeway.accepts && leeway.accepts(column.tag, *cell, *property)))
            ctx.report(what + "the row has " + describe(*cell) + ", the object has " + describe(*property));
    }
}

void Listings::add(CheckContext& ctx, const std::string& where, pst::ndb::NodeId object, pst::ndb::NodeId table)
{
    // emplace keeps the first entry, so a third listing still names the first table.
    auto [it, added] = m_tableOf.emplace(object.value, table.value);
    if (!added)
        ctx.report(where + ": also listed by table " + hex(it->second));
}

void Listings::reportUnlisted(CheckContext& ctx, bool (*isKind)(pst::ndb::NodeId), const std::string& what) const
{
    for (const pst::ndb::NbtEntry& entry : ctx.db().listNodes()) {
        if (isKind(entry.nid) && !m_tableOf.contains(entry.nid.value))
            ctx.report("node " + hex(entry.nid.value) + ": not listed by the " + what + " of its parent " +
                       hex(entry.parent.value));
    }
}

}  // namespace pstcheck
