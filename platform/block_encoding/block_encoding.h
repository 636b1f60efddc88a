#pragma once
// The byte encodings of a PST's external data blocks (MS-PST 5.1, 5.2): the
// store encodes the blocks it writes and decodes those it reads with them, and
// the OST reader answers libpff's decryption with the same code. Only the
// standard library: it reaches nothing, so that both may share the one home
// of the tables.

#include <cstddef>
#include <cstdint>
#include <span>

namespace block_encoding {

// The permutative ("compressible") encoding, each byte through a table:
// from `from` into `to`, which has its size and is the same bytes or others.
void permute(std::span<const std::byte> from, std::span<std::byte> to);
// Its inverse, the same way.
void unpermute(std::span<const std::byte> from, std::span<std::byte> to);

// The cyclic ("high") encoding with its key, the low 32 bits of the block's
// BID: the same steps encode and decode.
void cyclic(std::span<std::byte> data, std::uint32_t key);

}  // namespace block_encoding
