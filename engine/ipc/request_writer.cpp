#include "engine/ipc/request_writer.h"

#include "engine/ipc/request_names.h"

#include <stdexcept>

namespace engine::request {

void WriteRecipient(ipc::TStreamStorage& data, const QString& prefix, const TPSTRecipient& recipient)
{
    data.WriteString(prefix + QStringLiteral(":name"), recipient.Name);
    data.WriteString(prefix + QStringLiteral(":address"), recipient.Address);
    data.WriteString(prefix + QStringLiteral(":type"), recipient.AddressType);
}

void WriteRecipients(ipc::TStreamStorage& data, const QString& prefix, IPSTRecipients* list)
{
    const int count = list ? list->Count() : 0;
    if (count <= 0)
        return;
    data.WriteCardinal(prefix + QStringLiteral(":count"), std::uint32_t(count));
    for (int i = 0; i < count; ++i)
        WriteRecipient(data, prefix + QLatin1Char(':') + QString::number(i), list->GetItem(i));
}

void WriteAllRecipients(ipc::TStreamStorage& data, const QString& prefix, const TPSTRecipients& recipients)
{
    WriteRecipient(data, prefix + kSender, recipients.FSender);
    WriteRecipients(data, prefix + kTo, recipients.FTo.get());
    WriteRecipients(data, prefix + kCc, recipients.FCC.get());
    WriteRecipients(data, prefix + kBcc, recipients.FBCC.get());
}

void WriteFields(ipc::TStreamStorage& data, const QString& prefix, const TPSTFields& fields,
                 std::span<const FieldName> names)
{
    for (const FieldName& f : names) {
        QVariant value;
        if (!fields.Exists(QString::fromLatin1(f.field), value))
            continue;
        const QString wire = prefix + QString::fromLatin1(f.wire);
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

void WriteAttachments(ipc::TStreamStorage& data, const QString& prefix, IPSTAttaches* attaches, int depth)
{
    const int count = attaches ? attaches->Count() : 0;
    if (count <= 0)
        return;
    const QString base = prefix + kAttachments + QLatin1Char(':');
    // Positions are kept, also of attachments the writer leaves out: the
    // source's properties pair with them by position.
    data.WriteCardinal(base + QStringLiteral("count"), std::uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const QString p = base + QString::number(i);
        std::shared_ptr<IPSTAttach> a = attaches->GetItem(i);
        if (!a) {
            data.WriteBoolean(p + QStringLiteral(":absent"), true);
            continue;
        }
        data.WriteString(p + QStringLiteral(":filename"), a->FileName());
        data.WriteString(p + QStringLiteral(":contentid"), a->ContentID());
        if (const std::uint32_t identity = a->SourceIdentity())
            data.WriteCardinal(p + kSourceIdentity, identity);
        if (auto embedded = a->EmbeddedMessage()) {
            if (depth + 1 > kMaxEmbeddedDepth)
                throw std::runtime_error("the attached mails are nested too deeply");
            data.WriteBoolean(p + QStringLiteral(":embedded"), true);
            data.WriteString(p + QStringLiteral(":displayname"), embedded->displayName);
            WriteMail(data, p + QStringLiteral(":message:"), embedded->lines, embedded->recipients, embedded->fields,
                      embedded->attaches.get(), depth + 1);
        } else if (QIODevice* stream = a->Stream()) {
            // A stream that breaks off part way is stored by no name; the
            // attachment may then be left out as on the direct road.
            try {
                data.WriteStream(p + QStringLiteral(":data"), *stream);
            } catch (const ipc::EStorageError&) {
                if (!a->LeaveOut(stream->errorString()))
                    throw;
                data.WriteBoolean(p + QStringLiteral(":nodata"), true);
            }
        } else {
            data.WriteBoolean(p + QStringLiteral(":nodata"), true);
        }
    }
}

void WriteSource(ipc::TStreamStorage& data, const rdo::SourceItem* source)
{
    if (source)
        data.WriteStream(kSource, rdo::serialize(*source));
}

void WriteMail(ipc::TStreamStorage& data, const QString& prefix, const QStringList& lines,
               const TPSTRecipients& recipients, const TPSTFields& fields, IPSTAttaches* attaches, int depth)
{
    QString eml;
    for (const QString& line : lines)
        eml += line + QStringLiteral("\r\n");
    data.WriteString(prefix + kEml, eml);
    WriteAllRecipients(data, prefix, recipients);
    WriteFields(data, prefix, fields, kMailFields);
    WriteAttachments(data, prefix, attaches, depth);
}

}  // namespace engine::request
