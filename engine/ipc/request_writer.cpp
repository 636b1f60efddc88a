/*
 * Flattens a mail into named values of a TStreamStorage. WriteMail is the outermost step: it joins
 * the text lines, then runs the recipient, field, attachment and source writers on the same
 * storage. WriteAttachments calls WriteMail again for an attached mail, so nesting is a recursion
 * that carries its depth along. Lists go through a RecordWriter, where the order of the calls is
 * the layout of the record.
 */
#include "engine/ipc/request_writer.h"

#include "engine/ipc/list_records.h"
#include "engine/ipc/request_names.h"
#include "platform/ipc/wire_form.h"

#include <optional>
#include <stdexcept>

namespace engine::request {

void WriteRecipient(ipc::TStreamStorage& data, const QString& name, const TPSTRecipient& recipient)
{
    data.WriteString(name + QStringLiteral(":name"), recipient.Name);
    data.WriteString(name + QStringLiteral(":address"), recipient.Address);
    data.WriteString(name + QStringLiteral(":type"), recipient.AddressType);
}

namespace {

// The serialized form of an item holding these properties alone; nothing
// for none.
QByteArray sourceBytes(const rdo::SourceProperties* properties)
{
    if (!properties)
        return {};
    rdo::SourceItem own;
    own.properties = *properties;
    return rdo::serialize(own);
}

}  // namespace

void WriteRecipients(ipc::TStreamStorage& data, const QString& name, IPSTRecipients* list, int type,
                     rdo::RecipientRowPairing* pairing)
{
    // A null list counts as empty. Returning before the RecordWriter exists means that no value
    // appears under the name at all.
    const int count = list ? list->Count() : 0;
    if (count <= 0)
        return;
    RecordWriter out(data, name);
    for (int i = 0; i < count; ++i) {
        const std::optional<PairedRecipient> p = PairRecipient(*list, i, type, pairing);
        // A recipient without a result gets no record, so positions are not kept here: of three
        // with the second missing, two records are written.
        if (!p)
            continue;
        out.text(p->recipient.Name);
        out.text(p->recipient.Address);
        out.text(p->recipient.AddressType);
        // Without a row this part is empty but still written, so each record has the same four
        // parts.
        out.source(sourceBytes(p->row));
    }
    out.finish();
}

void WriteAllRecipients(ipc::TStreamStorage& data, const TPSTRecipients& recipients, const rdo::SourceItem* source)
{
    // One pairing is built per mail and shared by the three lists; without a source item the
    // pointer handed on stays null. It points into this local, which outlives the calls.
    std::optional<rdo::RecipientRowPairing> pairing;
    if (source)
        pairing.emplace(*source);
    rdo::RecipientRowPairing* rows = pairing ? &*pairing : nullptr;
    // The sender goes as three plain values, not as a record, and carries no source properties.
    WriteRecipient(data, kSender, recipients.FSender);
    WriteRecipients(data, kTo, recipients.FTo.get(), 1, rows);
    WriteRecipients(data, kCc, recipients.FCC.get(), 2, rows);
    WriteRecipients(data, kBcc, recipients.FBCC.get(), 3, rows);
}

void WriteFields(ipc::TStreamStorage& data, const TPSTFields& fields, std::span<const FieldName> names)
{
    for (const FieldName& f : names) {
        QVariant value;
        // A field that does not exist writes no value, which differs from writing an empty one.
        if (!fields.Exists(QString::fromLatin1(f.field), value))
            continue;
        const QString wire = QString::fromLatin1(f.wire);
        // The table's kind picks the wire form, not the type the QVariant happens to hold; the
        // value is converted to fit.
        switch (f.kind) {
        case FieldKind::Text:
            // Bytes (an RTF body) one character each: QVariant would read
            // them as UTF-8 and lose what is not.
            data.WriteString(wire, value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray())
                                                                           : value.toString());
            break;
        case FieldKind::Boolean:
            data.WriteBoolean(wire, value.toBool());
            break;
        case FieldKind::DateTime:
            data.WriteDateTime(wire, value.toDateTime());
            break;
        }
    }
}

void WriteAttachments(ipc::TStreamStorage& data, IPSTAttaches* attaches, const rdo::SourceItem* source, int depth)
{
    const int count = attaches ? attaches->Count() : 0;
    if (count <= 0)
        return;
    RecordWriter out(data, kAttachments);
    // Positions are kept, also of attachments the writer leaves out: the
    // source's properties pair with them by position.
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IPSTAttach> a = attaches->GetItem(i);
        if (!a) {
            // The record of a missing attachment has the same leading parts as a real one, with
            // identity 0 and empty texts, and nothing after them.
            out.u8(std::uint8_t(AttachmentKind::Absent));
            out.u32(0);
            out.text(QString());
            out.text(QString());
            out.source({});
            continue;
        }
        // The attachment's own source wins over the one paired by identity and position. The
        // shared pointer is held here because the raw pointer taken from it is used until the
        // attached mail is written.
        std::shared_ptr<const rdo::SourceAttachment> own = a->OwnSource();
        const rdo::SourceAttachment* from = own ? own.get()
                                            : source
                                                ? rdo::pairedAttachment(*source, a->SourceIdentity(), std::size_t(i))
                                                : nullptr;
        std::shared_ptr<IPSTAttach::Embedded> embedded = a->EmbeddedMessage();
        QIODevice* stream = embedded ? nullptr : a->Stream();
        const AttachmentKind kind = embedded ? AttachmentKind::Mail
                                    : stream ? AttachmentKind::File
                                             : AttachmentKind::NoData;
        // The kind decides what follows the common parts: display name, size and entries for a
        // mail, the stream's pieces for a file, nothing for an attachment without data.
        out.u8(std::uint8_t(kind));
        out.u32(a->SourceIdentity());
        out.text(a->FileName());
        out.text(a->ContentID());
        out.source(sourceBytes(from ? &from->properties : nullptr));
        if (embedded) {
            // The outer mail has depth 0, so a mail attached to it is written at depth 1. The
            // exception leaves before finish(), with this record only begun.
            if (depth + 1 > kMaxEmbeddedDepth)
                throw std::runtime_error("the attached mails are nested too deeply");
            out.text(embedded->displayName);
            // A storage of its own keeps the attached mail's "eml" or "attachments" apart from the
            // outer mail's values of the same names. Its size goes ahead of its entries.
            ipc::TStreamStorage inner;
            WriteMail(inner, embedded->lines, embedded->recipients, embedded->fields, embedded->attaches.get(),
                      from ? from->embedded.get() : nullptr, depth + 1);
            out.i64(ipc::entriesSize(inner));
            out.entries(inner);
        } else if (stream && !out.pieces(*stream)) {
            // A stream that breaks off part way: the attachment may then be
            // left out as on the direct road.
            if (!a->LeaveOut(stream->errorString()))
                throw ipc::EStorageError("Reading the attachment \"" + a->FileName().toStdString() +
                                         "\" failed: " + stream->errorString().toStdString());
        }
    }
    out.finish();
}

void WriteSource(ipc::TStreamStorage& data, const rdo::SourceItem* source)
{
    if (source)
        data.WriteStream(kSource, sourceBytes(&source->properties));
}

void WriteMail(ipc::TStreamStorage& data, const QStringList& lines, const TPSTRecipients& recipients,
               const TPSTFields& fields, IPSTAttaches* attaches, const rdo::SourceItem* source, int depth)
{
    // The last line gets its CR LF too: the lines "Subject: x" and "" become "Subject: x\r\n\r\n",
    // which keeps the blank line that ends a header.
    QString eml;
    for (const QString& line : lines)
        eml += line + QStringLiteral("\r\n");
    data.WriteString(kEml, eml);
    WriteAllRecipients(data, recipients, source);
    WriteFields(data, fields, kMailFields);
    WriteAttachments(data, attaches, source, depth);
    WriteSource(data, source);
}

}  // namespace engine::request
