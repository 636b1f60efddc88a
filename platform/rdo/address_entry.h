#pragma once
// The address forms a PST stores for a sender or recipient: the one-off entry
// id ([MS-OXCDATA] 2.2.5.1) and the search key ("TYPE:ADDRESS", upper case,
// NUL-terminated ASCII).

#include "platform/pst/bytes.h"
#include "platform/pst/messaging/message_draft.h"

#include <string>

namespace rdo {

pst::Bytes oneOffEntryId(const std::u16string& name, const std::u16string& addressType, const std::u16string& address);
// The address book entry id of an Exchange (X.500) address ([MS-OXCDATA] 2.2.5.2).
pst::Bytes exchangeEntryId(const std::u16string& distinguishedName);
pst::Bytes addressSearchKey(const std::u16string& addressType, const std::u16string& address);

// The sender and sent-representing properties of a message: the name (the
// address when the name is empty) and, with an address, its type ("SMTP"
// when empty), entry id (an Exchange one for "EX", else one-off) and search key.
void setSenderProperties(pst::messaging::PropertyBag& properties, std::u16string name, std::u16string addressType,
                         const std::u16string& address);

}  // namespace rdo
