#pragma once
// Compressed RTF, the form of a message's RTF body in PidTagRtfCompressed
// ([MS-OXRTFCP]): a 16-byte header, then LZ-style runs against a 4,096-byte
// dictionary that starts out holding a fixed RTF prefix.

#include "platform/pst/bytes.h"

#include <string_view>

namespace pst::messaging {

// Compresses RTF text (bytes as they stand; RTF is 8-bit text) into the
// "LZFu" form with its CRC.
Bytes compressRtf(ByteSpan rtf);

}  // namespace pst::messaging
