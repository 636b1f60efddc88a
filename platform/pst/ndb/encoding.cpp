/*
 * Applies or undoes the chosen encoding on a block's bytes, with the in-place encodeData passing
 * one buffer as both source and target of the other.
 */
#include "platform/pst/ndb/encoding.h"

#include "platform/block_encoding/block_encoding.h"

#include <cstring>

namespace pst::ndb {

void encodeData(CryptMethod method, std::uint64_t bid, std::span<std::byte> data)
{
    encodeData(method, bid, data, data);
}

void encodeData(CryptMethod method, std::uint64_t bid, ByteSpan plain, std::span<std::byte> out)
{
    // Copying while substituting spares a pass over a block that is being
    // copied anyway.
    if (method == CryptMethod::Permute) {
        block_encoding::permute(plain, out);
        return;
    }
    // Skipped in place, since memcpy must not be given overlapping ranges; with None this copy is
    // all that happens.
    if (out.data() != plain.data())
        std::memcpy(out.data(), plain.data(), plain.size());
    if (method == CryptMethod::Cyclic)
        block_encoding::cyclic(out, static_cast<std::uint32_t>(bid));
}

void decodeData(CryptMethod method, std::uint64_t bid, std::span<std::byte> data)
{
    switch (method) {
    case CryptMethod::None:
        return;
    case CryptMethod::Permute:
        block_encoding::unpermute(data, data);
        return;
    case CryptMethod::Cyclic:
        // The same call as in encodeData, as the cyclic encoding undoes itself given the same key:
        // bid 0x100000004 gives key 4 both ways.
        block_encoding::cyclic(data, static_cast<std::uint32_t>(bid));
        return;
    }
}

}  // namespace pst::ndb
