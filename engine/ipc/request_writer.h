#pragma once
// What the converter hands the writer, put into a request's values: the
// request's own, or an attached mail's, which travel as one value of its
// attachment (list_records.h).

#include "engine/ipc/request_fields.h"
#include "engine/writer/pst_import.h"
#include "platform/ipc/message_data.h"

#include <span>

namespace engine::request {

// "<name>:name|address|type".
void WriteRecipient(ipc::TStreamStorage& data, const QString& name, const TPSTRecipient& recipient);
// One value of records; nothing for an empty or missing list. The source
// row a recipient carries itself (TPSTRecipient::Source) is added to
// `sources` when given, for the source item that goes with the request.
void WriteRecipients(ipc::TStreamStorage& data, const QString& name, IPSTRecipients* list,
                     rdo::SourceItem* sources = nullptr);
// Sender, "to", "cc" and "bcc"; `sources` as for WriteRecipients.
void WriteAllRecipients(ipc::TStreamStorage& data, const TPSTRecipients& recipients,
                        rdo::SourceItem* sources = nullptr);
void WriteFields(ipc::TStreamStorage& data, const TPSTFields& fields, std::span<const FieldName> names);
// "attachments", one value of records; attached mails with their own
// values, at most kMaxEmbeddedDepth deep (deeper raises). The source
// properties an attachment carries itself (IPSTAttach::OwnSource) are added
// to `sources` when given, an attached mail's own to its embedded item,
// for the source item that goes with the request.
void WriteAttachments(ipc::TStreamStorage& data, IPSTAttaches* attaches, int depth = 0,
                      rdo::SourceItem* sources = nullptr);
// The source item's properties as one stream value, "source" (none for null).
void WriteSource(ipc::TStreamStorage& data, const rdo::SourceItem* source);
// The mail's text ("eml": each line ended by CR LF), recipients, fields and attachments.
// `sources` as for WriteAttachments.
void WriteMail(ipc::TStreamStorage& data, const QStringList& lines, const TPSTRecipients& recipients,
               const TPSTFields& fields, IPSTAttaches* attaches, int depth = 0, rdo::SourceItem* sources = nullptr);

}  // namespace engine::request
