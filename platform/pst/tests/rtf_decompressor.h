#pragma once
// A reader of compressed RTF ([MS-OXRTFCP]) for the tests: the store only
// writes that form, and this reads back what it wrote.

#include "platform/pst/bytes.h"

namespace messaging_test {

// Decompresses either form ("LZFu" compressed or "MELA" stored). Throws
// pst::Error (Corrupt) on a bad header, a size or CRC mismatch, or a
// reference that runs past the declared size.
pst::Bytes decompressRtf(pst::ByteSpan compressed);

}  // namespace messaging_test
