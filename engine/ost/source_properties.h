#pragma once
// Every property of an item as the store holds it, taken from the item's one
// read (item_records.h): the neutral form the writer carries over onto the
// item it builds (see platform/rdo/source_item.h). Attachment data is not
// read here.

#include "engine/ost/item_records.h"
#include "engine/ost/libpff_api.h"
#include "platform/rdo/source_item.h"

#include <cstdint>
#include <vector>

namespace engine {

// Property tags (id << 16 | type) of values the item names but the file
// does not give: their data is missing or cannot be read.
using UnreadableProperties = std::vector<std::uint32_t>;

// The properties of one record set of the item (0 for a message or an
// attachment, one per row of a recipient table). Entries that cannot be read
// are left out, those whose value is lost added to `unreadable` when given;
// named properties carry their name from the file's name-to-id map.
rdo::SourceProperties readSourceProperties(const ItemRecords& item, int recordSet,
                                           UnreadableProperties* unreadable = nullptr);
// The same from a read of that one record set of the library item.
rdo::SourceProperties readSourceProperties(libpff_item_t* item, int recordSet,
                                           UnreadableProperties* unreadable = nullptr);

// The rows of a message's recipient table (TPSTDetailItem::recipientRecords),
// in their order.
std::vector<rdo::SourceProperties> readSourceRecipients(const ItemRecords& recipientTable,
                                                        UnreadableProperties* unreadable = nullptr);
// The same from a read of the library's table; none for a null table.
std::vector<rdo::SourceProperties> readSourceRecipients(libpff_item_t* recipientTable,
                                                        UnreadableProperties* unreadable = nullptr);

// The code page the message's 8-bit strings are in, from what it declares
// (its message code page, locale or Internet code page), else `fallback`.
int messageCodePage(const rdo::SourceProperties& message, int fallback);
// 8-bit strings (single and multi-valued) as Unicode ones, decoded in the
// code page: the store they go to holds Unicode strings, and its tables
// take their columns from those. An HTML body held as an 8-bit string
// becomes binary, its bytes unchanged.
void widenStrings(rdo::SourceProperties& properties, int codePage);

}  // namespace engine
