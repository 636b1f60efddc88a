#pragma once
// A request's values as the PST writer takes them: recipient lists,
// attachments (attached mails among them) and named fields, read from the
// request or from an attached mail's values. The lists are read a record at
// a time when the writer asks for it (list_records.h): what they cost here
// grows with the records that arrived, not with any count a peer declares.

#include "engine/ipc/request_fields.h"
#include "engine/writer/pst_import.h"
#include "platform/ipc/message_data.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace halvex {

// The memory one request may take here, all it is made into included.
inline constexpr std::int64_t kRequestMemoryBudget = std::int64_t(256) << 20;

// Raises when the memory the request would take here passes
// kRequestMemoryBudget, or its attached mails nest deeper than the limit:
// checked before the writer sees any of it. The writer takes the elements
// of its lists one at a time, so what counts is a row's worth for each
// element (at every depth) and the largest element whole, not the sum of
// all of them.
void CheckRequestMemory(const ipc::TStreamStorage& request);

// Warnings (`warnings`, when given) say what of an element's source is left
// out, as the writer reads it; a request gets a bounded number of them.

// A request's or an attached mail's values; the request's own are borrowed.
using Values = std::shared_ptr<const ipc::TStreamStorage>;
Values Borrowed(const ipc::TStreamStorage& request);

class TPSTServerRecipients final : public engine::IPSTRecipients {
public:
    // Raises for a list that is not well formed. A recipient's own source
    // row is read with it, when the writer asks for it.
    TPSTServerRecipients(Values values, const QString& name, QStringList* warnings = nullptr);
    std::optional<engine::TPSTRecipient> GetItem(int index) override;
    int Count() override { return int(FRecords.size()); }

private:
    Values FValues;
    const ipc::StoredValue* FList = nullptr;
    QString FName;
    QStringList* FWarnings;
    std::vector<std::int64_t> FRecords;  // where each begins
};

class TPSTServerAttaches final : public engine::IPSTAttaches {
public:
    // depth: how many attached mails enclose them (raises beyond the limit).
    // Raises for a list that is not well formed.
    explicit TPSTServerAttaches(Values values, int depth = 0, QStringList* warnings = nullptr);
    std::shared_ptr<engine::IPSTAttach> GetItem(int index) override;
    int Count() override { return int(FRecords.size()); }

private:
    Values FValues;
    const ipc::StoredValue* FList = nullptr;
    int FDepth;
    QStringList* FWarnings;
    std::vector<std::int64_t> FRecords;  // where each begins
    // Whose source has said what it leaves out: the writer may ask for an
    // element again (a contact's, to find its picture first).
    std::shared_ptr<std::vector<bool>> FSourceWarned;
};

// One attachment; its data is a part of the request's value, which is kept
// in an unnamed temporary file when it is large. Its own source (an attached
// mail's item among it) is read when the writer asks for it and goes with it.
class TPSTServerAttach final : public engine::IPSTAttach {
public:
    struct Record {
        std::uint8_t kind = 0;
        std::uint32_t identity = 0;
        QString fileName;
        QString contentId;
        QString displayName;
        std::int64_t headBytes = 0;  // of the record, its texts and source among them
        std::int64_t sourceAt = 0;   // its source
        std::int64_t sourceBytes = 0;
        std::int64_t dataAt = 0;     // a file's first piece
        std::int64_t dataSize = -1;  // -1: no data
        ipc::StoredValue message;    // an attached mail's values
    };
    // position: in its list, for the warnings; `sourceWarned`: the list's
    // flags of the elements whose source has given its warnings, so that
    // an element asked for again gives them once.
    TPSTServerAttach(Values values, const ipc::StoredValue& list, Record record, int depth, int position,
                     QStringList* warnings, std::shared_ptr<std::vector<bool>> sourceWarned);
    QString FileName() override { return FRecord.fileName; }
    QString ContentID() override { return FRecord.contentId; }
    QIODevice* Stream() override;
    std::shared_ptr<Embedded> EmbeddedMessage() override;
    std::uint32_t SourceIdentity() override { return FRecord.identity; }
    // Null when the record carries no source.
    std::shared_ptr<const rdo::SourceAttachment> OwnSource() override;

private:
    const Values& message();
    Values FValues;
    const ipc::StoredValue& FList;
    Record FRecord;
    int FDepth;
    int FPosition;
    QStringList* FWarnings;
    std::shared_ptr<std::vector<bool>> FSourceWarned;
    std::unique_ptr<QIODevice> FStream;
    Values FMessage;  // an attached mail's, once read
    std::shared_ptr<const rdo::SourceAttachment> FOwnSource;
};

engine::TPSTRecipient ReadRecipient(const ipc::TStreamStorage& values, const QString& name);
engine::TPSTFields ReadFields(const ipc::TStreamStorage& values, std::span<const engine::request::FieldName> names);
engine::TPSTRecipients ReadAllRecipients(const Values& values, QStringList* warnings = nullptr);

// An attached mail's values; raises when they are not well formed.
Values ReadAttachedMail(const ipc::StoredValue& message);

// The source item's properties sent with the request (those of its elements
// travel in their records); none when it has none. Values of another type
// than the store gives their property are left out, each with a line in
// `warnings` (when given). Raises std::invalid_argument for bytes that are
// no serialized item.
std::optional<rdo::SourceItem> ReadSource(const ipc::TStreamStorage& request, QStringList* warnings = nullptr);

// The mail text split back into the lines it was sent as (each ended by CR LF).
QStringList SplitMailText(const QString& eml);

}  // namespace halvex
