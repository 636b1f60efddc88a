/*
 * Turns the fixed record at the start of a store into a Header and back. Decoding picks the format
 * from the version, then takes the fields from that format's offset table and notes whether the
 * CRCs match; read() turns a mismatch into an error and also checks the file's length. Encoding
 * writes the owned fields over the kept raw bytes, so the rest goes back unchanged. A new header
 * is prepared so that the same encoding path serves it.
 */
#include "platform/pst/ndb/header.h"

#include "platform/checksum/crc.h"
#include "platform/pst/ndb/file.h"

#include <algorithm>

namespace pst::ndb {

namespace {

// Field offsets that differ between the two formats.
struct HeaderLayout {
    std::size_t nextBlockBid, nextPageBid, unique, nidHighWater, root, fm, fp, sentinel, crypt;
};
constexpr HeaderLayout kUnicodeLayout{516, 32, 40, 44, 180, 256, 384, 512, 513};
constexpr HeaderLayout kAnsiLayout{24, 28, 32, 36, 164, 204, 332, 460, 461};
constexpr std::size_t kFullCrcOffset = 524;

const HeaderLayout& layoutOf(Format f)
{
    return f == Format::Unicode ? kUnicodeLayout : kAnsiLayout;
}

}  // namespace

Header Header::decode(ByteSpan bytes)
{
    // The fields up to the client version are at the same offsets in both formats, so they can be
    // read before the format, and with it the needed length, is known.
    ByteReader in(bytes, "HEADER");
    Header h;
    if (in.u32() != kHeaderMagic)
        throw Error::corrupt("HEADER: dwMagic is not \"!BDN\": not a PST file");
    std::uint32_t partialCrc = in.u32();
    std::uint16_t clientMagic = in.u16();
    h.version = in.u16();
    if (clientMagic != kClientMagicPst)
        throw Error::unsupported("HEADER: wMagicClient " + hex(clientMagic) + " is not a PST (\"SM\")");
    if (h.version == kVersionUnicode)
        h.format = Format::Unicode;
    else if (h.version == kVersionAnsiLow || h.version == kVersionAnsiHigh)
        h.format = Format::Ansi;
    else
        throw Error::unsupported("HEADER: wVer " + hex(h.version) + " is not a PST version this store reads");
    h.clientVersion = in.u16();
    // Needed before the seeks and CRC ranges below: the ANSI header takes 512 bytes, the Unicode
    // one 564.
    if (bytes.size() < h.size())
        throw Error::corrupt("HEADER: file is shorter than its header (" + hex(bytes.size()) + " bytes)");

    const HeaderLayout& L = layoutOf(h.format);
    in.seek(L.nextBlockBid);
    h.nextBlockBid = readId(in, h.format);
    in.seek(L.nextPageBid);
    h.nextPageBid = readId(in, h.format);
    in.seek(L.unique);
    h.unique = in.u32();
    in.seek(L.nidHighWater);
    for (auto& n : h.nidHighWater)
        n = in.u32();
    // The root starts with four bytes that are skipped here. The reads after it run in sequence
    // without seeks, so their order must stay that of the fields on disk.
    in.seek(L.root + 4);  // dwReserved
    h.root.fileEof = readId(in, h.format);
    h.root.amapLast = readId(in, h.format);
    h.root.amapFree = readId(in, h.format);
    h.root.pmapFree = readId(in, h.format);
    h.root.nbt = BlockRef::decodeFrom(in, h.format);
    h.root.bbt = BlockRef::decodeFrom(in, h.format);
    h.root.amapValid = in.u8();
    in.seek(L.crypt);
    std::uint8_t crypt = in.u8();
    // Checked before the cast, so that crypt only ever holds one of the three named methods.
    if (crypt > 2)
        throw Error::unsupported("HEADER: bCryptMethod " + hex(crypt) + " is not none, permute or cyclic");
    h.crypt = static_cast<CryptMethod>(crypt);

    h.partialCrcValid = checksum::computeCrc(bytes.subspan(kHeaderCrcStart, kHeaderPartialCrcLength)) == partialCrc;
    // An ANSI header has no full CRC, so its flag keeps the default true and read() does not
    // reject it.
    if (h.format == Format::Unicode)
        h.fullCrcValid = checksum::computeCrc(bytes.subspan(kHeaderCrcStart, kHeaderFullCrcLength)) ==
                         loadU32(bytes.data() + kFullCrcOffset);
    // Trimmed to the header's own size, as the buffer may be longer: read() passes up to 564 bytes
    // even for an ANSI file.
    h.raw.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(h.size()));
    return h;
}

Bytes Header::encode() const
{
    if (format != Format::Unicode)
        throw Error::unsupported("HEADER: this store writes Unicode PST files only");
    // Starting from the raw bytes keeps the fields not written below; without a full-size copy
    // they come out as zero.
    Bytes b = raw.size() == kUnicodeHeaderSize ? raw : Bytes(kUnicodeHeaderSize);
    // Writes the low n bytes of v, least significant first: 0x4000 in 4 bytes becomes 00 40 00 00.
    auto put = [&b](std::size_t at, std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, v >>= 8)
            b[at + i] = static_cast<std::byte>(v & 0xFF);
    };
    const HeaderLayout& L = kUnicodeLayout;
    put(0, kHeaderMagic, 4);
    put(8, kClientMagicPst, 2);
    put(10, kVersionUnicode, 2);
    put(12, clientVersion, 2);
    put(L.nextBlockBid, nextBlockBid, 8);
    put(L.nextPageBid, nextPageBid, 8);
    put(L.unique, unique, 4);
    for (std::size_t i = 0; i < nidHighWater.size(); ++i)
        put(L.nidHighWater + 4 * i, nidHighWater[i], 4);
    // These offsets must match the sequence decode() reads: with the root at 180, fileEof lands at
    // 184 and the first tree reference at 216.
    put(L.root + 4, root.fileEof, 8);
    put(L.root + 12, root.amapLast, 8);
    put(L.root + 20, root.amapFree, 8);
    put(L.root + 28, root.pmapFree, 8);
    put(L.root + 36, root.nbt.bid.value, 8);
    put(L.root + 44, root.nbt.offset, 8);
    put(L.root + 52, root.bbt.bid.value, 8);
    put(L.root + 60, root.bbt.offset, 8);
    put(L.root + 68, root.amapValid, 1);
    // rgbFM and rgbFP are deprecated; Outlook fills them with 0xFF.
    for (std::size_t i = 0; i < 128; ++i)
        b[L.fm + i] = b[L.fp + i] = std::byte{0xFF};
    put(L.sentinel, kSentinel, 1);
    put(L.crypt, static_cast<std::uint8_t>(crypt), 1);
    // Neither CRC range covers the other CRC's field.
    put(4, checksum::computeCrc(ByteSpan(b).subspan(kHeaderCrcStart, kHeaderPartialCrcLength)), 4);
    // Both CRCs come last, once every field is in place. The full range runs from 8 to 523 and
    // ends just before this field; the partial one ends at 478, so a change to the sentinel or
    // crypt byte alters only the full CRC.
    put(kFullCrcOffset, checksum::computeCrc(ByteSpan(b).subspan(kHeaderCrcStart, kHeaderFullCrcLength)), 4);
    return b;
}

// The root is left at zero, since nothing has been placed in the file yet.
Header Header::newUnicode()
{
    Header h;
    h.format = Format::Unicode;
    h.version = kVersionUnicode;
    h.clientVersion = kClientVersion;
    h.crypt = CryptMethod::Permute;
    // rgnid of Outlook's empty store before any node exists.
    h.nidHighWater.fill(0x400);
    h.nidHighWater[static_cast<std::size_t>(NodeType::SearchFolder)] = 0x4000;
    h.nidHighWater[static_cast<std::size_t>(NodeType::NormalMessage)] = 0x10000;
    h.nidHighWater[static_cast<std::size_t>(NodeType::AssocMessage)] = 0x8000;
    h.nextBlockBid = kBlockIdStep;
    h.nextPageBid = 1;
    h.unique = 0;
    // bPlatformCreate and bPlatformAccess, as Outlook writes them.
    h.raw.assign(kUnicodeHeaderSize, std::byte{0});
    // encode() does not write bytes 14 and 15 itself; they reach the file only because raw has the
    // full header size and is used as its base.
    h.raw[14] = h.raw[15] = std::byte{1};
    return h;
}

Header Header::read(const File& file)
{
    // Capped at the larger header size, and less for a short file, so that readBytes() never asks
    // past the end.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kUnicodeHeaderSize));
    if (n < 16)
        throw Error::corrupt("HEADER: file of " + hex(file.size()) + " bytes is too short to be a PST");
    Header h = Header::decode(file.readBytes(0, n));
    if (!h.partialCrcValid)
        throw Error::corrupt("HEADER: dwCRCPartial does not match the header");
    if (!h.fullCrcValid)
        throw Error::corrupt("HEADER: dwCRCFull does not match the header");
    // Only a file shorter than its recorded end is refused; extra bytes after it are accepted.
    if (file.size() < h.root.fileEof)
        throw Error::corrupt("ROOT: ibFileEof " + hex(h.root.fileEof) + " is past the end of the file (" +
                             hex(file.size()) + " bytes): the file is cut short");
    return h;
}

}  // namespace pst::ndb
