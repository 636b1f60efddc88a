#pragma once
// What the converter hands the writer, put into a request's values under a
// prefix ("" for the request itself, "attachments:0:message:" for a mail
// attached to it).

#include "engine/ipc/request_fields.h"
#include "engine/writer/pst_import.h"
#include "platform/ipc/message_data.h"

#include <span>

namespace engine::request {

void WriteRecipient(ipc::TStreamStorage& data, const QString& prefix, const TPSTRecipient& recipient);
// p + ":count" and p + ":<i>:name|address|type"; nothing for an empty or missing list.
void WriteRecipients(ipc::TStreamStorage& data, const QString& prefix, IPSTRecipients* list);
// Sender, "to", "cc" and "bcc" below prefix.
void WriteAllRecipients(ipc::TStreamStorage& data, const QString& prefix, const TPSTRecipients& recipients);
void WriteFields(ipc::TStreamStorage& data, const QString& prefix, const TPSTFields& fields,
                 std::span<const FieldName> names);
// "attachments:count" and each attachment; attached mails with their own
// values, at most kMaxEmbeddedDepth deep (deeper raises).
void WriteAttachments(ipc::TStreamStorage& data, const QString& prefix, IPSTAttaches* attaches, int depth = 0);
// The source item's properties as one stream value, "source" (none for null).
void WriteSource(ipc::TStreamStorage& data, const rdo::SourceItem* source);
// The mail's text ("eml": each line ended by CR LF), recipients, fields and attachments.
void WriteMail(ipc::TStreamStorage& data, const QString& prefix, const QStringList& lines,
               const TPSTRecipients& recipients, const TPSTFields& fields, IPSTAttaches* attaches, int depth = 0);

}  // namespace engine::request
