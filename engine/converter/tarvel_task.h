#pragma once
// Turns one OST item into what the PST writer takes and hands it over.

#include "engine/converter/custom_converter.h"
#include "engine/writer/pst_import.h"

namespace engine {

class TPSTContactItem;
class TPSTMailItem;
class TPSTMeetingItem;

class TTarvelTask final : public TCustomTask {
public:
    explicit TTarvelTask(options::TCustomProperties* Properties) : TCustomTask(Properties) {}
    // The writer of the running conversion (not owned).
    void setWriter(IPSTWriter* writer) { FImport = writer; }

    // The converter writes items one by one; the whole-file road is not used.
    TConvertResult Convert(const QString& Source, const QString& Dest, foundation::PCustomInfo CustomInfo) override;

    // Each returns 0; failures throw.
    int ConvertMail(TPSTMailItem& mail, const rdo::Folder& folder);
    int ConvertContact(TPSTContactItem& contact, const rdo::Folder& folder);
    // Subject, bodies, start, end and location as named fields; the sender
    // and the To, Cc and Bcc lists as recipients.
    int ConvertAppointment(TPSTMeetingItem& meeting, const rdo::Folder& folder);
    // What the last item's conversion left out (attachments that could not
    // be read), one text each; the item itself was written.
    const QStringList& Warnings() const { return FWarnings; }

private:
    IPSTWriter& writer() const;
    IPSTWriter* FImport = nullptr;
    QStringList FWarnings;
};

}  // namespace engine
