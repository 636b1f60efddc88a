/*
 * Converts a B-tree page between its 512 stored bytes and lists of entries. The level picks the
 * entry layout: above 0 both trees share the index form, and at 0 the tree type decides between
 * block and node entries. Only the list that matches is filled, and keyAt relies on that. Decoding
 * trusts the page's stored entry size for its stride once checked, whereas encoding uses the fixed
 * Unicode sizes and seals the page last.
 */
#include "platform/pst/ndb/btree_page.h"

#include "platform/pst/ndb/page_trailer.h"

namespace pst::ndb {

namespace {

std::size_t entrySize(const Geometry& g, PageType tree, std::uint8_t level)
{
    if (level > 0)
        return g.btEntrySize;
    return tree == PageType::Bbt ? g.bbtEntrySize : g.nbtEntrySize;
}

}  // namespace

std::uint64_t BTreePage::keyAt(std::size_t i) const
{
    if (level > 0)
        return index[i].key;
    // The page does not record its tree, so the filled list tells which it is; `i` must be a valid
    // position.
    return blocks.empty() ? nodes[i].nid.value : blocks[i].ref.bid.key();
}

std::size_t BTreePage::capacity(PageType tree, std::uint8_t level)
{
    const Geometry& g = kUnicodeGeometry;
    // The division rounds down. A Unicode BBT leaf entry takes 24 bytes, so an entry area of 488
    // bytes holds 20; an NBT leaf entry takes 32, which gives 15.
    return g.btEntriesSize / entrySize(g, tree, level);
}

BTreePage BTreePage::decode(ByteSpan page, Format format, PageType tree)
{
    const Geometry& g = Geometry::of(format);
    const char* what = tree == PageType::Bbt ? "BBT page" : "NBT page";
    ByteReader counts(page.subspan(g.btEntriesSize, 4), what);
    std::uint8_t cEnt = counts.u8();
    counts.u8();  // cEntMax: Outlook's own values vary, so it is not checked
    std::uint8_t cbEnt = counts.u8();
    BTreePage p;
    p.level = counts.u8();
    if (p.level > kMaxBTreeDepth)
        throw Error::corrupt(std::string(what) + ": cLevel " + hex(p.level) + " is deeper than any real file");
    std::size_t need = entrySize(g, tree, p.level);
    // A stored size above the needed one is accepted, a smaller one is not, as fields would run
    // into the next entry. The product keeps the last entry inside the entry area; a count of 0
    // passes.
    if (cbEnt < need || std::size_t{cEnt} * cbEnt > g.btEntriesSize)
        throw Error::corrupt(std::string(what) + ": cEnt " + hex(cEnt) + " of cbEnt " + hex(cbEnt) +
                             " does not fit the page");
    for (std::size_t i = 0; i < cEnt; ++i) {
        // Steps by the stored size, so bytes past the known fields, such as the padding of a BBT
        // entry, are passed over.
        ByteReader in(page.subspan(i * cbEnt, cbEnt), what);
        if (p.level > 0) {
            BtIndexEntry e;
            e.key = readId(in, format);
            e.child = BlockRef::decodeFrom(in, format);
            p.index.push_back(e);
        } else if (tree == PageType::Bbt) {
            BbtEntry e;
            e.ref = BlockRef::decodeFrom(in, format);
            e.cb = in.u16();
            e.refCount = in.u16();
            p.blocks.push_back(e);
        } else {
            NbtEntry e;
            // The key field is as wide as an id, but a node id is its low 32 bits.
            e.nid = NodeId{static_cast<std::uint32_t>(readId(in, format))};
            e.data = BlockId{readId(in, format)};
            e.sub = BlockId{readId(in, format)};
            e.parent = NodeId{in.u32()};
            p.nodes.push_back(e);
        }
    }
    return p;
}

Bytes BTreePage::encode(PageType tree, std::uint64_t bid, std::uint64_t offset) const
{
    const Geometry& g = kUnicodeGeometry;
    ByteWriter out(kPageSize);
    if (level > 0) {
        for (const BtIndexEntry& e : index) {
            out.u64(e.key);
            e.child.encodeTo(out, Format::Unicode);
        }
    } else if (tree == PageType::Bbt) {
        for (const BbtEntry& e : blocks) {
            e.ref.encodeTo(out, Format::Unicode);
            out.u16(e.cb);
            out.u16(e.refCount);
            out.u32(0);
        }
    } else {
        for (const NbtEntry& e : nodes) {
            out.u64(e.nid.value);
            out.u64(e.data.value);
            out.u64(e.sub.value);
            out.u32(e.parent.value);
            out.u32(0);
        }
    }
    // Must come before the padding below, where the unsigned subtraction would wrap for an
    // oversized page.
    if (out.size() > g.btEntriesSize)
        throw Error::invalid("BTPAGE: " + hex(count()) + " entries do not fit one page");
    // Fills up to the fixed position where decode looks for the counts, however few entries there
    // are.
    out.zeros(g.btEntriesSize - out.size());
    out.u8(static_cast<std::uint8_t>(count()));
    out.u8(static_cast<std::uint8_t>(capacity(tree, level)));
    out.u8(static_cast<std::uint8_t>(entrySize(g, tree, level)));
    out.u8(level);
    out.u32(0);
    // Reserves the trailer's room so the page has its full size when sealPage runs; sealing comes
    // last because the contents must be final.
    out.zeros(g.pageTrailerSize);
    Bytes page = out.take();
    sealPage(page, tree, bid, offset);
    return page;
}

}  // namespace pst::ndb
