#include "importserver/server_adapters.h"

#include "engine/ipc/list_records.h"
#include "engine/ipc/request_names.h"
#include "platform/ipc/wire_form.h"

#include <algorithm>
#include <stdexcept>

namespace halvex {

namespace rq = engine::request;

namespace {

// What the writer keeps of each recipient and each attachment until their
// item is saved: its row of the item's table, its place there, the
// attachment's node, and the record's place here. A recipient's row holds
// all its values (kRowCopies of its record's bytes: as the writer's and as
// the table's); an attachment's row the table's few columns (its size,
// method, position and file name), its texts among them, while its source
// goes to the file with it. The element itself lives only while it is
// written.
constexpr std::int64_t kPerRecipient = 512;
constexpr std::int64_t kPerAttachment = 1024;
constexpr std::int64_t kRowCopies = 2;
// The element being written: its texts and source as they arrived, as read
// here, and as the writer's properties.
constexpr std::int64_t kElementCopies = 6;
// A file's data on its way through: a piece as it arrived and the writer's
// blocks of it.
constexpr std::int64_t kDataInFlight = std::int64_t(1) << 20;
// The mail's text as it arrived, split into lines, and as the writer's bytes.
constexpr std::int64_t kTextCopies = 3;
// The item's own source properties as they arrived and as the writer's.
constexpr std::int64_t kSourceCopies = 4;
// A request's warnings at most; what is left out beyond them is said once.
constexpr qsizetype kMaxWarnings = 100;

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

void addWarnings(QStringList* warnings, const QStringList& lines)
{
    if (!warnings)
        return;
    for (const QString& line : lines) {
        if (warnings->size() > kMaxWarnings)
            return;
        warnings->append(warnings->size() < kMaxWarnings
                             ? line
                             : QStringLiteral("further values of another type than their property's are left out"));
    }
}

// A recipient's or an attachment's own source properties, sent as an item
// that holds nothing else; `of` names the element in warnings.
rdo::SourceProperties ownProperties(const QByteArray& bytes, const QString& of, QStringList* warnings)
{
    rdo::SourceItem item = rdo::deserialize(bytes);
    if (!item.recipients.empty() || !item.attachments.empty())
        throw std::runtime_error(
            ("The source properties" + of + " in the request hold more than its own").toStdString());
    QStringList lines;
    rdo::dropWrongTypes(item.properties, of, &lines);
    addWarnings(warnings, lines);
    return std::move(item.properties);
}

// Past a recipient record: its byte count.
std::int64_t skipRecipient(rq::RecordReader& r)
{
    const std::int64_t at = r.position();
    r.skipText();
    r.skipText();
    r.skipText();
    r.skipSource();
    return r.position() - at;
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
    record.sourceAt = r.position();
    record.sourceBytes = r.skipSource();
    switch (rq::AttachmentKind(record.kind)) {
    case rq::AttachmentKind::Absent:
    case rq::AttachmentKind::NoData:
        break;
    case rq::AttachmentKind::File:
        record.dataAt = r.position();
        record.headBytes = record.dataAt - start;
        record.dataSize = r.skipPieces();
        return record;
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

// What a request costs while the writer writes it: what stays until the
// item is saved (the values, the text and the item's own source, a row for
// each element, at every depth) and the largest element being written (its
// texts and source in their copies, a file's data on its way).
struct Cost {
    std::int64_t held = 0;
    std::int64_t largest = 0;
    void hold(std::int64_t bytes)
    {
        held += bytes;
        check();
    }
    void writing(std::int64_t bytes)
    {
        largest = std::max(largest, bytes);
        check();
    }
    void check() const
    {
        if (held + largest > kRequestMemoryBudget)
            tooLarge();
    }
};

void estimate(const ipc::TStreamStorage& values, int depth, Cost& cost)
{
    checkDepth(depth);
    cost.hold(values.MemoryUse() + kTextCopies * valueSize(values, rq::kEml) +
              kSourceCopies * valueSize(values, rq::kSource));
    for (const QString& name : kRecipientLists) {
        if (const ipc::StoredValue* list = values.Value(name)) {
            rq::RecordReader r(*list, name);
            while (!r.atEnd()) {
                const std::int64_t bytes = skipRecipient(r);
                cost.hold(kPerRecipient + kRowCopies * bytes);
                cost.writing(kElementCopies * bytes);
            }
        }
    }
    if (const ipc::StoredValue* list = values.Value(rq::kAttachments)) {
        rq::RecordReader r(*list, rq::kAttachments);
        while (!r.atEnd()) {
            const TPSTServerAttach::Record record = readRecord(r, false);
            cost.hold(kPerAttachment + kRowCopies * (record.headBytes - record.sourceBytes));
            const bool file = record.kind == std::uint8_t(rq::AttachmentKind::File);
            cost.writing(kElementCopies * record.headBytes + (file ? kDataInFlight : 0));
            if (record.kind == std::uint8_t(rq::AttachmentKind::Mail))
                estimate(*ReadAttachedMail(record.message), depth + 1, cost);
        }
    }
}

}  // namespace

void CheckRequestMemory(const ipc::TStreamStorage& request)
{
    Cost cost;
    estimate(request, 0, cost);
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

TPSTServerRecipients::TPSTServerRecipients(Values values, const QString& name, QStringList* warnings)
    : FValues(std::move(values)), FList(FValues->Value(name)), FName(name), FWarnings(warnings)
{
    if (!FList)
        return;
    rq::RecordReader r(*FList, name);
    while (!r.atEnd()) {
        FRecords.push_back(r.position());
        skipRecipient(r);
    }
}

std::optional<engine::TPSTRecipient> TPSTServerRecipients::GetItem(int index)
{
    rq::RecordReader r(*FList, FName);
    r.seek(FRecords.at(std::size_t(index)));
    engine::TPSTRecipient recipient;
    recipient.Name = r.text();
    recipient.Address = r.text();
    recipient.AddressType = r.text();
    if (const QByteArray source = r.source(); !source.isEmpty())
        recipient.Source = std::make_shared<const rdo::SourceProperties>(
            ownProperties(source, QStringLiteral(" of a recipient"), FWarnings));
    return recipient;
}

TPSTServerAttaches::TPSTServerAttaches(Values values, int depth, QStringList* warnings)
    : FValues(std::move(values)), FList(FValues->Value(rq::kAttachments)), FDepth(depth), FWarnings(warnings)
{
    checkDepth(depth);
    if (!FList)
        return;
    rq::RecordReader r(*FList, rq::kAttachments);
    while (!r.atEnd()) {
        FRecords.push_back(r.position());
        readRecord(r, false);
    }
    FSourceWarned = std::make_shared<std::vector<bool>>(FRecords.size());
}

std::shared_ptr<engine::IPSTAttach> TPSTServerAttaches::GetItem(int index)
{
    rq::RecordReader r(*FList, rq::kAttachments);
    r.seek(FRecords.at(std::size_t(index)));
    TPSTServerAttach::Record record = readRecord(r, true);
    if (record.kind == std::uint8_t(rq::AttachmentKind::Absent))
        return nullptr;
    return std::make_shared<TPSTServerAttach>(FValues, *FList, std::move(record), FDepth, index, FWarnings,
                                              FSourceWarned);
}

TPSTServerAttach::TPSTServerAttach(Values values, const ipc::StoredValue& list, Record record, int depth, int position,
                                   QStringList* warnings, std::shared_ptr<std::vector<bool>> sourceWarned)
    : FValues(std::move(values)), FList(list), FRecord(std::move(record)), FDepth(depth), FPosition(position),
      FWarnings(warnings), FSourceWarned(std::move(sourceWarned))
{
}

const Values& TPSTServerAttach::message()
{
    if (!FMessage)
        FMessage = ReadAttachedMail(FRecord.message);
    return FMessage;
}

std::shared_ptr<const rdo::SourceAttachment> TPSTServerAttach::OwnSource()
{
    if (FOwnSource)
        return FOwnSource;
    rq::RecordReader r(FList, rq::kAttachments);
    r.seek(FRecord.sourceAt);
    const QByteArray bytes = r.source();
    if (bytes.isEmpty())
        return nullptr;
    QStringList* warnings = FWarnings;
    if (FSourceWarned) {
        std::vector<bool>::reference warned = (*FSourceWarned)[std::size_t(FPosition)];
        if (warned)
            warnings = nullptr;
        warned = true;
    }
    auto own = std::make_shared<rdo::SourceAttachment>();
    own->properties = ownProperties(bytes, QStringLiteral(" of attachment %1").arg(FPosition + 1), warnings);
    own->identity = FRecord.identity;
    if (FRecord.kind == std::uint8_t(rq::AttachmentKind::Mail))
        if (std::optional<rdo::SourceItem> inner = ReadSource(*message(), warnings))
            own->embedded = std::make_shared<rdo::SourceItem>(std::move(*inner));
    FOwnSource = std::move(own);
    return FOwnSource;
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
    const Values& inner = message();
    auto embedded = std::make_shared<Embedded>();
    embedded->lines = SplitMailText(inner->ReadString(rq::kEml));
    embedded->recipients = ReadAllRecipients(inner, FWarnings);
    embedded->fields = ReadFields(*inner, rq::kMailFields);
    embedded->attaches = std::make_shared<TPSTServerAttaches>(inner, FDepth + 1, FWarnings);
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

engine::TPSTRecipients ReadAllRecipients(const Values& values, QStringList* warnings)
{
    engine::TPSTRecipients recipients;
    recipients.FSender = ReadRecipient(*values, rq::kSender);
    recipients.FTo = std::make_shared<TPSTServerRecipients>(values, rq::kTo, warnings);
    recipients.FCC = std::make_shared<TPSTServerRecipients>(values, rq::kCc, warnings);
    recipients.FBCC = std::make_shared<TPSTServerRecipients>(values, rq::kBcc, warnings);
    return recipients;
}

std::optional<rdo::SourceItem> ReadSource(const ipc::TStreamStorage& request, QStringList* warnings)
{
    if (!request.Exists(rq::kSource))
        return std::nullopt;
    rdo::SourceItem source = rdo::deserialize(request.ReadStream(rq::kSource)->readAll());
    QStringList lines;
    rdo::dropWrongTypes(source, &lines);
    addWarnings(warnings, lines);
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
