/*
 * Prints the nodes of a PST as text, straight to the caller's stream. dumpStore lists the nodes
 * and hands each one's content, then that of its subnodes, to dumpHeapNode, which chooses the
 * property or table layout by the heap's client signature and falls back to raw hex. Errors while
 * decoding a heap are printed and the dump goes on; errors from opening the file or reading a node
 * reach the caller.
 */
#include "tools/pstdump/node_dump.h"

#include "platform/pst/ltp/heap.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/ndb/node_database.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace pst;

// The width is a minimum filled with zeros: 7 gives "07" at width 2 and "7" at width 0.
std::string hexOf(std::uint64_t v, int width = 0)
{
    char b[32];
    std::snprintf(b, sizeof b, "%0*llx", width, static_cast<unsigned long long>(v));
    return b;
}

std::string show(const ltp::PropertyValue& v)
{
    switch (v.type()) {
    case ltp::PropertyType::String: {
        std::string s;
        // Each UTF-16 unit outside printable ASCII becomes one '?', so a surrogate pair shows as
        // two.
        for (char16_t c : v.asString())
            s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
        return "\"" + s + "\"";
    }
    case ltp::PropertyType::Integer32:
        // The cast to unsigned stops sign extension to 64 bits: -1 prints as "-1 (0xffffffff)".
        return std::to_string(v.asInteger32()) + " (0x" + hexOf(static_cast<std::uint32_t>(v.asInteger32())) + ")";
    case ltp::PropertyType::Boolean:
        return v.asBoolean() ? "true" : "false";
    default: {
        std::string s;
        const Bytes& d = v.data();
        // Long values are cut: 60 bytes print as 96 hex digits followed by "... (60 bytes)".
        for (std::size_t i = 0; i < std::min<std::size_t>(d.size(), 48); ++i)
            s += hexOf(std::to_integer<unsigned>(d[i]), 2);
        if (d.size() > 48)
            s += "... (" + std::to_string(d.size()) + " bytes)";
        return s.empty() ? "(empty)" : s;
    }
    }
}

std::string rawHex(const ndb::NodeContent& content)
{
    std::string s;
    for (std::byte b : content.joined())
        s += hexOf(std::to_integer<unsigned>(b), 2);
    return s;
}

void dumpNames(const ndb::NodeContent& content, std::ostream& out)
{
    ltp::NameIdMap map{ltp::PropertyContext(content)};
    for (std::size_t i = 0; i < map.names().size(); ++i) {
        const ltp::PropertyName& n = map.names()[i];
        // A name's id follows from its position: the third one, i = 2, has id 0x8002.
        out << "    name 0x" << hexOf(0x8000 + i) << ": set ";
        for (std::byte b : n.guid.bytes)
            out << hexOf(std::to_integer<unsigned>(b), 2);
        if (n.isString) {
            std::string s;
            for (char16_t c : n.string)
                s += static_cast<char>(c);
            out << " string \"" << s << "\"\n";
        } else {
            out << " lid 0x" << hexOf(n.number) << "\n";
        }
    }
}

void dumpHeapNode(const ndb::NodeContent& content, std::ostream& out)
{
    // Without data blocks there is nothing to parse, and the fallback line below would only be
    // noise.
    if (content.blocks.empty())
        return;
    // Whether a node holds a heap is found out by trying; the exception is the answer for those
    // that do not.
    try {
        ltp::Heap heap(content);
        if (heap.clientSignature() == ltp::kClientProperties) {
            ltp::PropertyContext pc(content);
            for (const ltp::PropertyTag& tag : pc.tags())
                out << "    " << hexOf(tag.value(), 8) << " = " << show(pc.get(tag)) << "\n";
        } else if (heap.clientSignature() == ltp::kClientTable) {
            ltp::TableContext tc(content);
            out << "    columns:";
            for (const auto& c : tc.columns())
                out << " " << hexOf(c.tag.value(), 8);
            out << "\n    rows: " << tc.rowCount() << "\n";
            for (std::size_t r = 0; r < tc.rowCount(); ++r) {
                out << "    row " << hexOf(tc.rowId(r)) << ":";
                for (const auto& c : tc.columns()) {
                    // Cells a row does not have are skipped, so rows may list fewer columns than
                    // the header.
                    if (auto v = tc.cell(r, c))
                        out << " " << hexOf(c.tag.value(), 8) << "=" << show(*v);
                }
                out << "\n";
            }
        } else {
            out << "    heap client 0x" << hexOf(heap.clientSignature()) << ": " << rawHex(content) << "\n";
        }
    } catch (const std::exception& e) {
        // Also reached when a property or row fails midway, so this line can follow output already
        // written.
        out << "    (not a heap: " << e.what() << ") " << rawHex(content) << "\n";
    }
}

}  // namespace

void dumpStore(const std::filesystem::path& file, const std::vector<std::uint32_t>& only, std::ostream& out)
{
    auto db = ndb::NodeDatabase::open(file);
    for (const ndb::NbtEntry& e : db->listNodes()) {
        if (!only.empty() && std::find(only.begin(), only.end(), e.nid.value) == only.end())
            continue;
        ndb::NodeContent content = db->readNode(e.nid);
        // The type is the low five bits of the id: 0x122 gives 0x2.
        out << "node 0x" << hexOf(e.nid.value) << " type 0x" << hexOf(e.nid.value & 0x1f) << " parent 0x"
            << hexOf(e.parent.value) << " data " << content.dataSize() << " bytes in " << content.blocks.size()
            << " blocks, " << content.subnodes.size() << " subnodes\n";
        dumpHeapNode(content, out);
        // Node 0x61 holds the name-to-id map, so it is printed a second time with its names
        // decoded.
        if (e.nid.value == 0x61)
            dumpNames(content, out);
        // One level only; subnodes of a subnode are not followed.
        for (const auto& [sid, sub] : content.subnodes) {
            out << "  subnode 0x" << hexOf(sid) << " data " << sub.dataSize() << " bytes\n";
            dumpHeapNode(sub, out);
        }
    }
}
