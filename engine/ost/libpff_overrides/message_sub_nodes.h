#pragma once
// A message's attachments found among its own sub nodes, for a message whose
// attachment table libpff cannot read (a damaged heap or block): each
// attachment object is a sub node of its message, whatever its table says.
// libpff 20180714's message as its shared library lays it out; read and
// changed only with checkedLibpffRelease().

#include "engine/ost/libpff_api.h"

namespace engine {

// Makes the attachment objects among the message's sub nodes its attachment
// list, in order of their identifiers, in place of the one libpff could not
// read from the table: libpff_message_get_number_of_attachments and
// libpff_message_get_attachment answer from it afterwards, as from a table
// that listed them. Returns how many were found (0: none), or -1 when the
// sub nodes cannot be read either, or the library is another release.
int listAttachmentsFromSubNodes(libpff_item_t* message);

// Frees the message's copy of its attachment table once its attachments are
// listed: libpff_message_get_attachment answers from the list alone, and
// the table is kept only to be cloned by libpff_message_get_attachments,
// which the engine does not call. A mail of a hundred thousand attachments
// holds that table's every row in memory otherwise.
void releaseAttachmentTable(libpff_item_t* message);
// libpff_message_get_recipients without its copy: the library reads the
// message's recipient table and keeps it, then gives a clone of it, so a
// table of a hundred thousand rows is held twice while it is cloned. Here
// the table the message read is handed to the recipients item instead, and
// the message keeps none. Answers as libpff_message_get_recipients does.
int getRecipientsWithoutCopy(libpff_item_t* message, libpff_item_t** recipients, libpff_error_t** error);

}  // namespace engine
