#pragma once
// Import of an RFC 822 message (EML) into a message draft, with what
// Outlook's own import sets: subject, sender and sent-representing name,
// address, address type, entry ids and search keys, the client submit time
// from Date, the transport headers, the message id, the plain and HTML
// bodies (HTML as UTF-8 with its code page), and the MIME attachments.

#include "platform/pst/messaging/message_draft.h"

#include <QByteArray>

namespace rdo {

// Fills `draft` from the message text. Throws EOleSysError
// (MAPI_E_CORRUPT_DATA) when the text is no RFC 822 message at all, or when
// a multipart body holds no parts, so its content cannot be found.
// The converter's own mails are read without GMime (own_mail_form.h).
void importRfc822(const QByteArray& eml, pst::messaging::MessageDraft& draft);

// The same import, every text through GMime: what the reader of the
// converter's own form must agree with.
void importRfc822ThroughGMime(const QByteArray& eml, pst::messaging::MessageDraft& draft);

}  // namespace rdo
