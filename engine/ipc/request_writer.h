#pragma once
// What the converter hands the writer, put into a request's values: the
// request's own, or an attached mail's, which travel as one value of its
// attachment (list_records.h).

#include "engine/ipc/request_fields.h"
#include "engine/writer/pst_import.h"
#include "platform/ipc/message_data.h"

#include <span>

namespace engine::request {

// Each element is asked for, written and let go before the next, with the
// source properties it stands for: its own (TPSTRecipient::Source,
// IPSTAttach::OwnSource) or else those the writer would pair it with from
// the item's rdo::SourceItem (`source`, null when there is none).

// "<name>:name|address|type".
void WriteRecipient(ipc::TStreamStorage& data, const QString& name, const TPSTRecipient& recipient);
// One value of records, each recipient of PidTagRecipientType `type`;
// nothing for an empty or missing list. `pairing`: the source item's rows.
void WriteRecipients(ipc::TStreamStorage& data, const QString& name, IPSTRecipients* list, int type,
                     rdo::RecipientRowPairing* pairing);
// Sender, "to", "cc" and "bcc".
void WriteAllRecipients(ipc::TStreamStorage& data, const TPSTRecipients& recipients,
                        const rdo::SourceItem* source = nullptr);
void WriteFields(ipc::TStreamStorage& data, const TPSTFields& fields, std::span<const FieldName> names);
// "attachments", one value of records; attached mails with their own
// values, at most kMaxEmbeddedDepth deep (deeper raises).
void WriteAttachments(ipc::TStreamStorage& data, IPSTAttaches* attaches, const rdo::SourceItem* source = nullptr,
                      int depth = 0);
// The source item's own properties as one stream value, "source" (none for
// null): its recipients' and attachments' travel in their records.
void WriteSource(ipc::TStreamStorage& data, const rdo::SourceItem* source);
// The mail's text ("eml": each line ended by CR LF), recipients, fields,
// attachments and source.
void WriteMail(ipc::TStreamStorage& data, const QStringList& lines, const TPSTRecipients& recipients,
               const TPSTFields& fields, IPSTAttaches* attaches, const rdo::SourceItem* source = nullptr,
               int depth = 0);

}  // namespace engine::request
