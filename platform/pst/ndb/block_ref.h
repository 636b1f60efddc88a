#pragma once
// BREF (MS-PST 2.2.2.4): where a block or page lives in the file.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/block_id.h"
#include "platform/pst/ndb/ndb_format.h"

namespace pst::ndb {

struct BlockRef {
    BlockId bid;
    std::uint64_t offset = 0;

    void encodeTo(ByteWriter& out, Format format) const;
    static BlockRef decodeFrom(ByteReader& in, Format format);  // throws pst::Error when short
    friend bool operator==(const BlockRef&, const BlockRef&) = default;
};

// A BID or IB field: 8 bytes in Unicode files, 4 in ANSI ones.
std::uint64_t readId(ByteReader& in, Format format);
void writeId(ByteWriter& out, Format format, std::uint64_t value);

}  // namespace pst::ndb
