#pragma once
// The address forms a PST stores for a sender or recipient: the one-off entry
// id ([MS-OXCDATA] 2.2.5.1) and the search key ("TYPE:ADDRESS", upper case,
// NUL-terminated ASCII).

#include "platform/pst/bytes.h"

#include <string>

namespace rdo {

pst::Bytes oneOffEntryId(const std::u16string& name, const std::u16string& addressType, const std::u16string& address);
// The address book entry id of an Exchange (X.500) address ([MS-OXCDATA] 2.2.5.2).
pst::Bytes exchangeEntryId(const std::u16string& distinguishedName);
pst::Bytes addressSearchKey(const std::u16string& addressType, const std::u16string& address);

}  // namespace rdo
