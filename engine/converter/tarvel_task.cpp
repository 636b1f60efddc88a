/*
 * Carries one item at a time from the source store to the PST writer. Each method gathers what the
 * item holds (text or fields, recipients, attachments, source properties), passes it to the writer
 * in a single call and then publishes the warnings gathered on the way. The writer must have been
 * set before the first item.
 */
#include "engine/converter/tarvel_task.h"

#include "engine/converter/ost_adapters.h"
#include "engine/ost/contact_item.h"
#include "engine/ost/mail_item.h"
#include "engine/writer/contact_text.h"
#include "engine/writer/pst_field_names.h"

#include <stdexcept>

namespace engine {

IPSTWriter& TTarvelTask::writer() const
{
    if (!FImport)
        throw std::logic_error("the task has no PST writer");
    return *FImport;
}

TConvertResult TTarvelTask::Convert(const QString&, const QString&, foundation::PCustomInfo)
{
    throw std::logic_error("not implemented");
}

int TTarvelTask::ConvertMail(TPSTMailItem& mail, const rdo::Folder& folder)
{
    // Cleared first, so that an item that throws does not leave the previous item's warnings on
    // show.
    FWarnings.clear();
    TMailParts parts = BuildMailParts(mail);
    writer().AddMail(folder, parts.lines, parts.recipients, parts.fields, parts.attaches.get(), &parts.source);
    // Copied only after the write: the attachments share this list, and a text added while the
    // writer reads them would otherwise be lost.
    FWarnings = *parts.warnings;
    return 0;
}

int TTarvelTask::ConvertContact(TPSTContactItem& contact, const rdo::Folder& folder)
{
    FWarnings.clear();
    QString text;
    // The last line gets its line break too; a contact without lines gives an empty text.
    for (const QString& line : ContactToStrings(contact))
        text += line + QStringLiteral("\r\n");
    auto warnings = std::make_shared<QStringList>();
    rdo::SourceItem source = ReadSourceItem(contact, warnings.get());
    TPSTAttachments attaches(contact, warnings, &source);
    writer().AddContact(&folder, text, &attaches, &source);
    FWarnings = *warnings;
    return 0;
}

int TTarvelTask::ConvertAppointment(TPSTMeetingItem& meeting, const rdo::Folder& folder)
{
    FWarnings.clear();
    const TMailBody& body = meeting.Body();
    TPSTFields fields;
    fields.Add(field_names::kTextBody, body.Text);
    fields.Add(field_names::kHtmlBody, body.HTML);
    fields.Add(field_names::kRtfBody, body.RTFBytes);
    fields.Add(field_names::kSubject, meeting.Subject());
    fields.Add(field_names::kStart, meeting.AppoitmentStart());
    fields.Add(field_names::kEnd, meeting.AppoitmentEnd());
    fields.Add(field_names::kLocation, meeting.Location());

    auto warnings = std::make_shared<QStringList>();
    rdo::SourceItem source = ReadSourceItem(meeting, warnings.get(), false);
    // The recipients need the code page worked out from the source item, so that item has to be
    // read first.
    const TPSTRecipients recipients = MailRecipients(meeting, warnings, SourceCodePage(meeting, source));
    TPSTAttachments attaches(meeting, warnings, &source);
    writer().AddAppointment(&folder, fields, recipients, &attaches, &source);
    FWarnings = *warnings;
    return 0;
}

}  // namespace engine
