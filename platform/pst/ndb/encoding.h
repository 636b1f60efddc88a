#pragma once
// The encodings of external data blocks (MS-PST 5.1, 5.2), chosen by the
// header's bCryptMethod. Internal blocks (data and subnode trees) are never
// encoded. The cyclic key is the low 32 bits of the block's BID.

#include "platform/pst/bytes.h"
#include "platform/pst/ndb/ndb_format.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pst::ndb {

void encodeData(CryptMethod method, std::uint64_t bid, std::span<std::byte> data);
// The same from `plain` into `out`, which has its size (or is the same bytes).
void encodeData(CryptMethod method, std::uint64_t bid, ByteSpan plain, std::span<std::byte> out);
void decodeData(CryptMethod method, std::uint64_t bid, std::span<std::byte> data);

}  // namespace pst::ndb
