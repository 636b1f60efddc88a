#include "importserver/server_adapters.h"

#include "engine/ipc/list_records.h"
#include "engine/ipc/request_names.h"
#include "platform/ipc/wire_form.h"

#include <stdexcept>

namespace halvex {

namespace rq = engine::request;

namespace {

// What the writer and these readers keep for each record beyond its texts
// until the item is saved: the writer's parts of the item, the record's
// place, the attachment's reader.
constexpr std::int64_t kPerRecipient = 512;
constexpr std::int64_t kPerAttachment = 2048;
// The mail's text as it arrived, split into lines, and as the writer's bytes.
constexpr std::int64_t kTextCopies = 3;
// The source's properties as they arrived and as the writer's.
constexpr std::int64_t kSourceCopies = 4;

const QString kRecipientLists[] = {rq::kTo, rq::kCc, rq::kBcc};

[[noreturn]] void tooLarge()
{
    throw std::runtime_error(QStringLiteral("The request needs more memory than the import server gives one (%1 MB)")
                                 .arg(kRequestMemoryBudget >> 20)
                                 .toStdString());
}

void checkDepth(int depth)
{
    if (depth > rq::kMaxEmbeddedDepth)
        throw std::runtime_error("The attached mails are nested too deeply");
}

std::int64_t valueSize(const ipc::TStreamStorage& values, const QString& name)
{
    const ipc::StoredValue* v = values.Value(name);
    return v ? v->size : 0;
}

// One attachment record from where r stands; for a scan only its place and
// sizes matter, so the texts are skipped.
TPSTServerAttach::Record readRecord(rq::RecordReader& r, bool texts)
{
    TPSTServerAttach::Record record;
    const std::int64_t start = r.position();
    record.kind = r.u8();
    record.identity = r.u32();
    if (texts) {
        record.fileName = r.text();
        record.contentId = r.text();
    } else {
        r.skipText();
        r.skipText();
    }
    switch (rq::AttachmentKind(record.kind)) {
    case rq::AttachmentKind::Absent:
    case rq::AttachmentKind::NoData:
        break;
    case rq::AttachmentKind::File:
        record.dataAt = r.position();
        record.headBytes = record.dataAt - start;
        record.dataSize = r.skipPieces();
        return record;
        break;
    case rq::AttachmentKind::Mail:
        if (texts)
            record.displayName = r.text();
        else
            r.skipText();
        record.headBytes = r.position() - start;
        record.message = r.part(r.i64());
        return record;
    default:
        throw std::runtime_error("An attachment of the request is of an unknown kind (" + std::to_string(record.kind) +
                                 ")");
    }
    record.headBytes = r.position() - start;
    return record;
}

void addUse(std::int64_t& use, std::int64_t more)
{
    use += more;
    if (use > kRequestMemoryBudget)
        tooLarge();
}

void estimate(const ipc::TStreamStorage& values, int depth, std::int64_t& use)
{
    checkDepth(depth);
    addUse(use, values.MemoryUse() + kTextCopies * valueSize(values, rq::kEml) +
                    kSourceCopies * valueSize(values, rq::kSource));
    for (const QString& name : kRecipientLists) {
        if (const ipc::StoredValue* list = values.Value(name)) {
            rq::RecordReader r(*list, name);
            while (!r.atEnd()) {
                const std::int64_t at = r.position();
                r.skipText();
                r.skipText();
                r.skipText();
                addUse(use, kPerRecipient + (r.position() - at));
            }
        }
    }
    if (const ipc::StoredValue* list = values.Value(rq::kAttachments)) {
        rq::RecordReader r(*list, rq::kAttachments);
        while (!r.atEnd()) {
            const TPSTServerAttach::Record record = readRecord(r, false);
            addUse(use, kPerAttachment + record.headBytes);
            if (record.kind == std::uint8_t(rq::AttachmentKind::Mail))
                estimate(*ReadAttachedMail(record.message), depth + 1, use);
        }
    }
}

}  // namespace

void CheckRequestMemory(const ipc::TStreamStorage& request)
{
    std::int64_t use = 0;
    estimate(request, 0, use);
}

Values Borrowed(const ipc::TStreamStorage& request)
{
    return Values(Values(), &request);
}

engine::TPSTRecipient ReadRecipient(const ipc::TStreamStorage& values, const QString& name)
{
    return {values.ReadString(name + QStringLiteral(":name")), values.ReadString(name + QStringLiteral(":address")),
            values.ReadString(name + QStringLiteral(":type"))};
}

TPSTServerRecipients::TPSTServerRecipients(Values values, const QString& name)
    : FValues(std::move(values)), FList(FValues->Value(name)), FName(name)
{
    if (!FList)
        return;
    rq::RecordReader r(*FList, name);
    while (!r.atEnd()) {
        FRecords.push_back(r.position());
        r.skipText();
        r.skipText();
        r.skipText();
    }
}

engine::TPSTRecipient TPSTServerRecipients::GetItem(int index)
{
    rq::RecordReader r(*FList, FName);
    r.seek(FRecords.at(std::size_t(index)));
    engine::TPSTRecipient recipient;
    recipient.Name = r.text();
    recipient.Address = r.text();
    recipient.AddressType = r.text();
    return recipient;
}

TPSTServerAttaches::TPSTServerAttaches(Values values, int depth)
    : FValues(std::move(values)), FList(FValues->Value(rq::kAttachments)), FDepth(depth)
{
    checkDepth(depth);
    if (!FList)
        return;
    rq::RecordReader r(*FList, rq::kAttachments);
    while (!r.atEnd()) {
        FRecords.push_back(r.position());
        readRecord(r, false);
    }
}

std::shared_ptr<engine::IPSTAttach> TPSTServerAttaches::GetItem(int index)
{
    rq::RecordReader r(*FList, rq::kAttachments);
    r.seek(FRecords.at(std::size_t(index)));
    TPSTServerAttach::Record record = readRecord(r, true);
    if (record.kind == std::uint8_t(rq::AttachmentKind::Absent))
        return nullptr;
    return std::make_shared<TPSTServerAttach>(FValues, *FList, std::move(record), FDepth);
}

TPSTServerAttach::TPSTServerAttach(Values values, const ipc::StoredValue& list, Record record, int depth)
    : FValues(std::move(values)), FList(list), FRecord(std::move(record)), FDepth(depth)
{
}

QIODevice* TPSTServerAttach::Stream()
{
    if (FRecord.kind != std::uint8_t(rq::AttachmentKind::File) || FRecord.dataSize < 0)
        return nullptr;
    FStream = rq::piecesDevice(FList, FRecord.dataAt, FRecord.dataSize);
    return FStream.get();
}

std::shared_ptr<engine::IPSTAttach::Embedded> TPSTServerAttach::EmbeddedMessage()
{
    if (FRecord.kind != std::uint8_t(rq::AttachmentKind::Mail))
        return nullptr;
    const Values inner = ReadAttachedMail(FRecord.message);
    auto embedded = std::make_shared<Embedded>();
    embedded->lines = SplitMailText(inner->ReadString(rq::kEml));
    embedded->recipients = ReadAllRecipients(inner);
    embedded->fields = ReadFields(*inner, rq::kMailFields);
    embedded->attaches = std::make_shared<TPSTServerAttaches>(inner, FDepth + 1);
    embedded->displayName = FRecord.displayName;
    return embedded;
}

Values ReadAttachedMail(const ipc::StoredValue& message)
{
    auto values = std::make_shared<ipc::TStreamStorage>();
    const QString error = ipc::readEntries(message, ipc::TWireLimits{}, *values);
    if (!error.isEmpty())
        throw std::runtime_error(("An attached mail of the request is malformed: " + error).toStdString());
    return values;
}

engine::TPSTFields ReadFields(const ipc::TStreamStorage& values, std::span<const engine::request::FieldName> names)
{
    engine::TPSTFields fields;
    for (const rq::FieldName& f : names) {
        const QString wire = QString::fromLatin1(f.wire);
        if (!f.always && !values.Exists(wire))
            continue;
        const QString name = QString::fromLatin1(f.field);
        switch (f.kind) {
        case rq::FieldKind::Text:
            fields.Add(name, values.ReadString(wire));
            break;
        case rq::FieldKind::Boolean:
            fields.Add(name, values.ReadBoolean(wire));
            break;
        case rq::FieldKind::DateTime:
            fields.Add(name, values.ReadDateTime(wire));
            break;
        }
    }
    return fields;
}

engine::TPSTRecipients ReadAllRecipients(const Values& values)
{
    engine::TPSTRecipients recipients;
    recipients.FSender = ReadRecipient(*values, rq::kSender);
    recipients.FTo = std::make_shared<TPSTServerRecipients>(values, rq::kTo);
    recipients.FCC = std::make_shared<TPSTServerRecipients>(values, rq::kCc);
    recipients.FBCC = std::make_shared<TPSTServerRecipients>(values, rq::kBcc);
    return recipients;
}

std::optional<rdo::SourceItem> ReadSource(const ipc::TStreamStorage& request, QStringList* warnings)
{
    if (!request.Exists(rq::kSource))
        return std::nullopt;
    rdo::SourceItem source = rdo::deserialize(request.ReadStream(rq::kSource)->readAll());
    rdo::dropWrongTypes(source, warnings);
    return source;
}

QStringList SplitMailText(const QString& eml)
{
    // Split at CR LF only: a lone CR or LF inside a line is part of it, as
    // it was when the converter wrote the line in its own process.
    QStringList lines = eml.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace halvex
