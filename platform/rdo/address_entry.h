#pragma once
// The address forms a PST stores for a sender or recipient: the one-off entry
// id ([MS-OXCDATA] 2.2.5.1) and the search key ("TYPE:ADDRESS", upper case,
// NUL-terminated ASCII).

#include "platform/pst/bytes.h"

#include <string>

namespace rdo {

pst::Bytes oneOffEntryId(const std::u16string& name, const std::u16string& addressType, const std::u16string& address);
pst::Bytes addressSearchKey(const std::u16string& addressType, const std::u16string& address);

}  // namespace rdo
