/*
 * Decodes, checks and writes the trailer that ends a page. pageProblem recomputes what sealPage
 * stores, so the two must keep the same CRC range and signature rule.
 */
#include "platform/pst/ndb/page_trailer.h"

#include "platform/checksum/crc.h"

namespace pst::ndb {

PageTrailer PageTrailer::decodeFrom(ByteSpan page, Format format)
{
    const Geometry& g = Geometry::of(format);
    ByteReader in(page.subspan(kPageSize - g.pageTrailerSize), "PAGETRAILER");
    PageTrailer t;
    t.ptype = in.u8();
    t.ptypeRepeat = in.u8();
    t.signature = in.u16();
    // The formats differ in field order as well as BID width: Unicode has the CRC first, ANSI the
    // BID.
    if (format == Format::Unicode) {
        t.crc = in.u32();
        t.bid = in.u64();
    } else {
        t.bid = in.u32();
        t.crc = in.u32();
    }
    return t;
}

std::string pageProblem(ByteSpan page, Format format, PageType expected, std::uint64_t offset)
{
    const Geometry& g = Geometry::of(format);
    PageTrailer t = PageTrailer::decodeFrom(page, format);
    auto want = static_cast<std::uint8_t>(expected);
    if (t.ptype != want || t.ptypeRepeat != want)
        return "ptype " + hex(t.ptype) + "/" + hex(t.ptypeRepeat) + ", expected " + hex(want);
    std::uint32_t crc = checksum::computeCrc(page.first(g.pageDataSize));
    if (crc != t.crc)
        return "dwCRC " + hex(t.crc) + ", computed " + hex(crc);
    // The CRC leaves out the trailer, so the BID is checked only here, and a page whose CRC
    // matches can still fail if read from another offset.
    std::uint16_t sig = pageHasSignature(expected) ? computeSignature(offset, t.bid) : 0;
    if (t.signature != sig)
        return "wSig " + hex(t.signature) + ", expected " + hex(sig);
    return {};
}

void sealPage(std::span<std::byte> page, PageType type, std::uint64_t bid, std::uint64_t offset)
{
    const Geometry& g = kUnicodeGeometry;
    std::byte* trailer = page.data() + g.pageDataSize;
    trailer[0] = static_cast<std::byte>(type);
    trailer[1] = static_cast<std::byte>(type);
    // Binds the page to `offset`: a signed page that moves must be sealed again.
    storeU16(trailer + 2, pageHasSignature(type) ? computeSignature(offset, bid) : 0);
    storeU32(trailer + 4, checksum::computeCrc(ByteSpan(page.data(), g.pageDataSize)));
    storeU64(trailer + 8, bid);
}

}  // namespace pst::ndb
