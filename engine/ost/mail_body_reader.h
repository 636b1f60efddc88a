#pragma once
// Reading the bodies of a message item through libpff.

#include "engine/body/mail_body.h"
#include "engine/ost/item_records.h"
#include "engine/ost/libpff_api.h"

#include <QByteArray>

#include <optional>

namespace engine {

// The raw bodies and code page properties of a message item; a body that
// cannot be read is empty. The item stays owned by the caller.
body::RawMailBody ReadRawMailBody(libpff_item_t* item);
// The same with the code pages taken from the item's properties as read once.
body::RawMailBody ReadRawMailBody(libpff_item_t* item, const ItemRecords& records);

// The plain-text body libpff_message_get_plain_text_body gives (UTF-8 and its
// NUL), read from the message's properties as read once where its value is a
// plain Unicode string (plain_unicode_value.h) and libpff's look-ups on the
// way would succeed; nullopt leaves the body to libpff.
std::optional<QByteArray> plainTextBodyFromRecords(const ItemRecords& records);

// ReadRawMailBody, then BuildMailBody.
body::TMailBody ReadMailBody(libpff_item_t* item, const QString& transportHeaders, int storeCodePage);
body::TMailBody ReadMailBody(libpff_item_t* item, const ItemRecords& records, const QString& transportHeaders,
                             int storeCodePage);

// The 8-bit code page of the file's bodies where a message names none: the
// one the file declares (0: none), or Western when it names none this system
// knows.
int StoreBodyCodePage(int fileCodePage);

}  // namespace engine
