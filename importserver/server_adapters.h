#pragma once
// A request's values as the PST writer takes them: recipient lists,
// attachments (attached mails among them) and named fields, read under a
// prefix. Every count from the request is bounded before anything is made
// for it.

#include "engine/ipc/request_fields.h"
#include "engine/writer/pst_import.h"
#include "platform/ipc/message_data.h"

#include <optional>
#include <span>
#include <vector>

namespace halvex {

// More entries of one list than this are refused.
inline constexpr std::uint32_t kMaxListCount = 100000;

// Raises when the request's recipient and attachment lists, over every
// attached mail, hold more than kMaxListCount entries in all or nest deeper
// than the limit: checked before the writer sees any of it.
void CheckListCounts(const ipc::TStreamStorage& request);

engine::TPSTRecipient ReadRecipient(const ipc::TStreamStorage& request, const QString& prefix);

class TPSTServerRecipients final : public engine::IPSTRecipients {
public:
    // Raises for a count above kMaxListCount.
    TPSTServerRecipients(const ipc::TStreamStorage& request, const QString& prefix);
    engine::TPSTRecipient GetItem(int index) override { return FList.at(std::size_t(index)); }
    int Count() override { return int(FList.size()); }

private:
    std::vector<engine::TPSTRecipient> FList;
};

class TPSTServerAttaches final : public engine::IPSTAttaches {
public:
    // prefix: "" for the request's own attachments; depth: how many attached
    // mails enclose them (raises beyond the limit).
    TPSTServerAttaches(const ipc::TStreamStorage& request, const QString& prefix, int depth = 0);
    std::shared_ptr<engine::IPSTAttach> GetItem(int index) override;
    int Count() override;

private:
    const ipc::TStreamStorage& FRequest;
    QString FPrefix;
    int FDepth;
};

// One attachment; its data is the request's value itself, which is kept in
// an unnamed temporary file when it is large.
class TPSTServerAttach final : public engine::IPSTAttach {
public:
    TPSTServerAttach(const ipc::TStreamStorage& request, const QString& prefix, int depth);
    QString FileName() override { return FFileName; }
    QString ContentID() override { return FContentID; }
    QIODevice* Stream() override;
    std::shared_ptr<Embedded> EmbeddedMessage() override;
    std::uint32_t SourceIdentity() override { return FSourceIdentity; }

private:
    const ipc::TStreamStorage& FRequest;
    QString FPrefix;
    int FDepth;
    std::uint32_t FSourceIdentity;
    QString FFileName;
    QString FContentID;
    std::unique_ptr<QIODevice> FStream;
};

engine::TPSTFields ReadFields(const ipc::TStreamStorage& request, const QString& prefix,
                              std::span<const engine::request::FieldName> names);
engine::TPSTRecipients ReadAllRecipients(const ipc::TStreamStorage& request, const QString& prefix);

// The source item's properties sent with the request; none when it has none.
// Values of another type than the store gives their property are left out,
// each with a line in `warnings` (when given). Raises std::invalid_argument
// for bytes that are no serialized item.
std::optional<rdo::SourceItem> ReadSource(const ipc::TStreamStorage& request, QStringList* warnings = nullptr);

// The mail text split back into the lines it was sent as (each ended by CR LF).
QStringList SplitMailText(const QString& eml);

}  // namespace halvex
