/*
 * Reads and writes a BID and file offset pair, BID first, with both fields as wide as the format
 * sets.
 */
#include "platform/pst/ndb/block_ref.h"

namespace pst::ndb {

std::uint64_t readId(ByteReader& in, Format format)
{
    return format == Format::Unicode ? in.u64() : in.u32();
}

void writeId(ByteWriter& out, Format format, std::uint64_t value)
{
    // An ANSI value must fit in 32 bits, since the cast drops the rest.
    if (format == Format::Unicode)
        out.u64(value);
    else
        out.u32(static_cast<std::uint32_t>(value));
}

void BlockRef::encodeTo(ByteWriter& out, Format format) const
{
    writeId(out, format, bid.value);
    writeId(out, format, offset);
}

BlockRef BlockRef::decodeFrom(ByteReader& in, Format format)
{
    BlockRef ref;
    ref.bid = BlockId{readId(in, format)};
    ref.offset = readId(in, format);
    return ref;
}

}  // namespace pst::ndb
