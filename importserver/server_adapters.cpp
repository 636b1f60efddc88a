#include "importserver/server_adapters.h"

#include "engine/ipc/request_names.h"

#include <stdexcept>

namespace halvex {

namespace rq = engine::request;

namespace {

std::uint32_t boundedCount(const ipc::TStreamStorage& request, const QString& name)
{
    const std::uint32_t count = request.ReadCardinal(name);
    if (count > kMaxListCount)
        throw std::runtime_error(
            QStringLiteral("The count \"%1\" is too large (%2)").arg(name).arg(count).toStdString());
    return count;
}

}  // namespace

namespace {

void checkCounts(const ipc::TStreamStorage& request, const QString& prefix, int depth, std::uint64_t& total)
{
    if (depth > rq::kMaxEmbeddedDepth)
        throw std::runtime_error("The attached mails are nested too deeply");
    for (const QString& list : {rq::kTo, rq::kCc, rq::kBcc})
        total += boundedCount(request, prefix + list + QStringLiteral(":count"));
    const std::uint32_t attachments = boundedCount(request, prefix + rq::kAttachments + QStringLiteral(":count"));
    total += attachments;
    if (total > kMaxListCount)
        throw std::runtime_error("The request's lists hold too many entries");
    for (std::uint32_t i = 0; i < attachments; ++i) {
        const QString p = prefix + rq::kAttachments + QLatin1Char(':') + QString::number(i);
        if (request.ReadBoolean(p + QStringLiteral(":embedded")))
            checkCounts(request, p + QStringLiteral(":message:"), depth + 1, total);
    }
}

}  // namespace

void CheckListCounts(const ipc::TStreamStorage& request)
{
    std::uint64_t total = 0;
    checkCounts(request, QString(), 0, total);
}

engine::TPSTRecipient ReadRecipient(const ipc::TStreamStorage& request, const QString& prefix)
{
    return {request.ReadString(prefix + QStringLiteral(":name")),
            request.ReadString(prefix + QStringLiteral(":address")),
            request.ReadString(prefix + QStringLiteral(":type"))};
}

TPSTServerRecipients::TPSTServerRecipients(const ipc::TStreamStorage& request, const QString& prefix)
{
    const std::uint32_t count = boundedCount(request, prefix + QStringLiteral(":count"));
    FList.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        FList.push_back(ReadRecipient(request, prefix + QLatin1Char(':') + QString::number(i)));
}

TPSTServerAttaches::TPSTServerAttaches(const ipc::TStreamStorage& request, const QString& prefix, int depth)
    : FRequest(request), FPrefix(prefix), FDepth(depth)
{
    if (depth > rq::kMaxEmbeddedDepth)
        throw std::runtime_error("The attached mails are nested too deeply");
}

int TPSTServerAttaches::Count()
{
    return int(boundedCount(FRequest, FPrefix + rq::kAttachments + QStringLiteral(":count")));
}

std::shared_ptr<engine::IPSTAttach> TPSTServerAttaches::GetItem(int index)
{
    const QString p = FPrefix + rq::kAttachments + QLatin1Char(':') + QString::number(index);
    if (FRequest.ReadBoolean(p + QStringLiteral(":absent")))
        return nullptr;
    return std::make_shared<TPSTServerAttach>(FRequest, p, FDepth);
}

TPSTServerAttach::TPSTServerAttach(const ipc::TStreamStorage& request, const QString& prefix, int depth)
    : FRequest(request), FPrefix(prefix), FDepth(depth),
      FSourceIdentity(request.ReadCardinal(prefix + rq::kSourceIdentity)),
      FFileName(request.ReadString(prefix + QStringLiteral(":filename"))),
      FContentID(request.ReadString(prefix + QStringLiteral(":contentid")))
{
}

QIODevice* TPSTServerAttach::Stream()
{
    if (FRequest.ReadBoolean(FPrefix + QStringLiteral(":nodata")))
        return nullptr;
    FStream = FRequest.ReadStream(FPrefix + QStringLiteral(":data"));
    return FStream.get();
}

std::shared_ptr<engine::IPSTAttach::Embedded> TPSTServerAttach::EmbeddedMessage()
{
    if (!FRequest.ReadBoolean(FPrefix + QStringLiteral(":embedded")))
        return nullptr;
    const QString inner = FPrefix + QStringLiteral(":message:");
    auto embedded = std::make_shared<Embedded>();
    embedded->lines = SplitMailText(FRequest.ReadString(inner + rq::kEml));
    embedded->recipients = ReadAllRecipients(FRequest, inner);
    embedded->fields = ReadFields(FRequest, inner, rq::kMailFields);
    embedded->attaches = std::make_shared<TPSTServerAttaches>(FRequest, inner, FDepth + 1);
    embedded->displayName = FRequest.ReadString(FPrefix + QStringLiteral(":displayname"));
    return embedded;
}

engine::TPSTFields ReadFields(const ipc::TStreamStorage& request, const QString& prefix,
                              std::span<const engine::request::FieldName> names)
{
    engine::TPSTFields fields;
    for (const rq::FieldName& f : names) {
        const QString wire = prefix + QString::fromLatin1(f.wire);
        if (!f.always && !request.Exists(wire))
            continue;
        const QString name = QString::fromLatin1(f.field);
        switch (f.kind) {
        case rq::FieldKind::Text:
            fields.Add(name, request.ReadString(wire));
            break;
        case rq::FieldKind::Boolean:
            fields.Add(name, request.ReadBoolean(wire));
            break;
        case rq::FieldKind::DateTime:
            fields.Add(name, request.ReadDateTime(wire));
            break;
        }
    }
    return fields;
}

engine::TPSTRecipients ReadAllRecipients(const ipc::TStreamStorage& request, const QString& prefix)
{
    engine::TPSTRecipients recipients;
    recipients.FSender = ReadRecipient(request, prefix + rq::kSender);
    recipients.FTo = std::make_shared<TPSTServerRecipients>(request, prefix + rq::kTo);
    recipients.FCC = std::make_shared<TPSTServerRecipients>(request, prefix + rq::kCc);
    recipients.FBCC = std::make_shared<TPSTServerRecipients>(request, prefix + rq::kBcc);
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
