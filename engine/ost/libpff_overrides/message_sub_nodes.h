#pragma once
// A message's attachment list in libpff: taken one attachment after another
// through a cursor (attachment_cursor.cpp), and found among the message's
// own sub nodes for a message whose attachment table libpff cannot read (a
// damaged heap or block): each attachment object is a sub node of its
// message, whatever its table says. libpff 20180714's message as its shared
// library lays it out; read and changed only with checkedLibpffRelease().

#include "engine/ost/libpff_api.h"

#include <cstddef>

namespace engine {

// Where the last look-up in one message's attachment list ended. libpff
// finds the attachment at an index by walking the list from one of its
// ends, so taking a mail's attachments one after another costs time
// quadratic in their number; through a cursor, the attachment after the one
// it gave last (or that one again) is a step away. A cursor serves one
// message and holds nodes of its list: it lives no longer than the message.
class AttachmentCursor {
public:
    AttachmentCursor() = default;
    AttachmentCursor(const AttachmentCursor&) = delete;
    AttachmentCursor& operator=(const AttachmentCursor&) = delete;

    // The sub node of `list` at `index` when the cursor knows it: 1, or
    // 0 when only libpff's walk can say. Nodes are the library's, opaque here.
    int step(void* list, int index, void** sub);
    // What libpff's walk answered, to step on from.
    void remember(void* list, int index, void* sub);
    // Follows `list`, the message's list now; forgets what it knew of another.
    void follow(void* list);
    void* list() const { return m_list; }

private:
    void* m_list = nullptr;
    void* m_node = nullptr;
    int m_index = -1;
    int m_count = -1;  // the list's length when m_node was found
};

// libpff_message_get_attachment, with the attachment list's look-up made
// through the cursor (the library's own function is called either way).
int getAttachment(libpff_item_t* message, AttachmentCursor& cursor, int index, libpff_item_t** attachment,
                  libpff_error_t** error);

// The nodes libpff's own walk of an attachment list passed for the look-ups
// made through a cursor, in the whole process (for tests).
std::size_t attachmentListNodesWalked();

// Lists the attachment objects among the message's sub nodes, each once, in
// order of their identifiers, where libpff could not read them from the
// table: libpff_message_get_number_of_attachments and
// libpff_message_get_attachment answer from the list afterwards, as from a
// table that listed them. A list the library left part way is completed,
// never replaced, so nothing taken from it (a cursor's node, an attachment)
// is ever left pointing at freed nodes. Returns how many the list holds (0:
// none), or -1 when the sub nodes cannot be read either, or the library is
// another release.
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
