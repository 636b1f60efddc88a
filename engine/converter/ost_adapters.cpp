/*
 * Turns items read through libpff into what the writer takes: message lines, fields, recipients,
 * attachments and source properties. BuildMailParts starts the work for a mail, and
 * EmbeddedMessage repeats it for a mail attached to another. Recipients are read when asked for;
 * attachments come from a list the item already keeps or are opened one by one. The adapters refer
 * to their items without owning them, so an item must stay open as long as its parts, which the
 * keepAlive pointers see to for attached mails. Losses go into one shared list of warnings.
 */
#include "engine/converter/ost_adapters.h"

#include "engine/body/code_page.h"
#include "engine/mail/eml_builder.h"
#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/contact_item.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_error.h"
#include "engine/ost/source_properties.h"
#include "engine/writer/pst_field_names.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"

namespace engine {

namespace {

// The attachments of a kept list, in the writer's order. A contact's
// picture is among them as the source holds it: the writer adds none of its
// own then.
std::vector<TPSTAttachItem*> attachmentsOf(TPSTDetailItem& item)
{
    std::vector<TPSTAttachItem*> list;
    TAttachList& attaches = item.Attaches(false);
    const int count = attaches.Count();
    // Null entries are passed over, so a position in the result can differ from the index in the
    // item's list. The pointers are borrowed and are not to be deleted.
    for (int i = 0; i < count; ++i)
        if (TPSTAttachItem* attach = attaches.GetAttach(i))
            list.push_back(attach);
    return list;
}

// A warning for each value the file names but does not give; `of` says
// whose, when not the item's own.
void warnUnreadable(const UnreadableProperties& tags, const QString& of, QStringList* warnings)
{
    if (!warnings)
        return;
    // The tag is padded to eight hex digits, and the owner's text follows it directly: 0x0E070003
    // with " of a recipient" reads "the property 0x0e070003 of a recipient cannot be read and is
    // left out".
    for (std::uint32_t tag : tags)
        warnings->append(QStringLiteral("the property 0x%1%2 cannot be read and is left out")
                             .arg(tag, 8, 16, QLatin1Char('0'))
                             .arg(of));
}

// Declared ahead because it and sourceAttachment call each other, once for each level of mails
// attached within mails.
rdo::SourceItem sourceWithAttachments(TPSTDetailItem& item, int fallbackCodePage, QStringList* warnings);

// The code page 8-bit strings of an item that declares none are in: its
// store's.
int storeCodePageOf(TPSTDetailItem& item)
{
    const int codePage = item.storeCodePage();
    // Zero or less counts as no code page, and the Western one is used.
    return codePage > 0 ? codePage : body::kWesternCodePage;
}

// The leading space is needed: the text is joined straight to the property tag.
const QString kOfARecipient = QStringLiteral(" of a recipient");

// 8-bit strings of an item with no code page of its own are in its parent's.
rdo::SourceItem readSourceItem(TPSTDetailItem& item, int fallbackCodePage, QStringList* warnings, bool withRecipients)
{
    rdo::SourceItem source;
    UnreadableProperties unreadable;
    source.properties = readSourceProperties(item.records(), 0, &unreadable);
    warnUnreadable(unreadable, {}, warnings);
    // The order matters: the code page is found among the properties just read, the strings are
    // widened with it, and the types are checked on the widened result.
    const int codePage = messageCodePage(source.properties, fallbackCodePage);
    widenStrings(source.properties, codePage);
    rdo::dropWrongTypes(source.properties, {}, warnings);
    if (!withRecipients)
        return source;
    // The same list has just served the item's own properties; tags left in it would be named
    // again as a recipient's.
    unreadable.clear();
    source.recipients = readSourceRecipients(item.recipientRecords(), &unreadable);
    warnUnreadable(unreadable, kOfARecipient, warnings);
    // Recipient rows use the code page of their item, not one of their own.
    for (rdo::SourceProperties& row : source.recipients) {
        widenStrings(row, codePage);
        rdo::dropWrongTypes(row, kOfARecipient, warnings);
    }
    return source;
}

// One row of the item's recipient table, as it was read, carried over.
rdo::SourceProperties recipientRow(TPSTDetailItem& item, const ItemRecords& row, int set, int codePage,
                                   QStringList* warnings)
{
    UnreadableProperties unreadable;
    rdo::SourceProperties out;
    {
        // The lock covers the read of the row alone; the warnings and the string conversion need
        // no library call.
        TItemHostLock locker(item.GetLockProvider());
        out = readSourceProperties(row, set, &unreadable);
    }
    warnUnreadable(unreadable, kOfARecipient, warnings);
    widenStrings(out, codePage);
    rdo::dropWrongTypes(out, kOfARecipient, warnings);
    return out;
}

// An attached mail's whole item with it; with `itsAttachments`, the
// mail's attachments' too (a kept list's), else those come with the
// attachments themselves.
rdo::SourceAttachment sourceAttachment(TPSTAttachItem& attach, int codePage, QStringList* warnings, bool itsAttachments)
{
    rdo::SourceAttachment out;
    // The same ID that TPSTAttach::SourceIdentity returns, so the writer can pair an attachment
    // with its source.
    out.identity = attach.ID();
    UnreadableProperties unreadable;
    out.properties = readSourceProperties(attach.records(), 0, &unreadable);
    warnUnreadable(unreadable, QStringLiteral(" of the attachment \"%1\"").arg(attach.FileName()), warnings);
    widenStrings(out.properties, codePage);
    rdo::dropWrongTypes(out.properties, QStringLiteral(" of the attachment \"%1\"").arg(attach.FileName()), warnings);
    // The code page of the outer item becomes the fallback of the attached mail. In the short form
    // the mail's recipients are left out as well as its attachments: both bring their own source
    // when they are opened.
    if (TPSTAttachMailItem* mail = attach.AsMailItem())
        out.embedded = std::make_shared<rdo::SourceItem>(itsAttachments
                                                             ? sourceWithAttachments(*mail, codePage, warnings)
                                                             : readSourceItem(*mail, codePage, warnings, false));
    return out;
}

rdo::SourceItem sourceWithAttachments(TPSTDetailItem& item, int fallbackCodePage, QStringList* warnings)
{
    rdo::SourceItem source = readSourceItem(item, fallbackCodePage, warnings, true);
    // Worked out again because readSourceItem does not return it. It is handed down as the
    // fallback of the attachments, so a code page passes through every level that declares none.
    const int codePage = messageCodePage(source.properties, fallbackCodePage);
    for (TPSTAttachItem* attach : attachmentsOf(item))
        if (attach->propertiesReadable())
            source.attachments.push_back(sourceAttachment(*attach, codePage, warnings, true));
    return source;
}

// A contact's list is expanded for its photo and kept (a contact has few
// attachments); any other item's is opened one attachment at a time.
bool keepsItsList(TPSTDetailItem& item)
{
    // A contact is settled by its type alone. For other items attachListMade is asked first, so
    // that Attaches is not called on an item whose list has not been made.
    return dynamic_cast<TPSTContactItem*>(&item) || (item.attachListMade() && item.Attaches(false).preprocess());
}

// A mail's text, fields and recipients as the writer takes them; the
// recipients with their own source rows in `sourceCodePage` when given.
TMailParts mailParts(TPSTMailItem& mail, TAttachWarnings warnings, std::optional<int> sourceCodePage,
                     std::shared_ptr<void> keepAlive)
{
    TMailParts parts;
    // From here on parts.warnings is never null, and the recipient lists made below write to the
    // same list.
    parts.warnings = warnings ? std::move(warnings) : std::make_shared<QStringList>();
    const TMailBody& body = mail.Body();
    const TMailRecipient& sender = mail.Sender();

    EmlContent eml;
    // The recipient display name stands in only when the sender has no display name.
    eml.senderName = sender.DisplayName.isEmpty() ? sender.RecipientDisplayName : sender.DisplayName;
    eml.senderAddress = sender.EMail;
    eml.subject = mail.Subject();
    eml.date = mail.Date(TMailDate::mdClientSubmit);
    eml.textBody = body.Text;
    eml.htmlBody = body.HTML;
    parts.lines = buildEml(eml);

    parts.fields.Add(field_names::kRtf, body.RTFBytes);
    const QDateTime received = mail.Date(TMailDate::mdDelivery);
    if (received.isValid())
        parts.fields.Add(field_names::kReceived, received);
    // Without the flags property the read field is left out altogether, which is not the same as
    // saying the mail is unread.
    if (std::optional<std::uint32_t> flags = readEntry32(mail.records(), 0, mapi::PidTagMessageFlags.id))
        parts.fields.Add(field_names::kRead, (*flags & mapi::kMessageFlagRead) != 0);

    parts.recipients = MailRecipients(mail, parts.warnings, sourceCodePage, std::move(keepAlive));
    return parts;
}

// What an attached mail's own lists lost is said with its mail's warnings:
// only the mail the folder holds is reported as an item.
void warnListDamage(TPSTAttachMailItem& mail, QStringList* warnings)
{
    if (!warnings)
        return;
    const TPSTDetailItem::ListDamage& damage = mail.listDamage();
    // Warnings come first, then errors; both end up as plain warnings that carry the subject of
    // the attached mail.
    for (const QStringList* texts : {&damage.warnings, &damage.errors})
        for (const QString& text : *texts)
            warnings->append(QStringLiteral("the attached mail \"%1\": %2").arg(mail.Subject(), text));
}

std::shared_ptr<IPSTAttach::Embedded> embeddedOf(TMailParts parts, TPSTAttachMailItem& mail)
{
    // The source in parts is not carried over: the properties of an attached mail travel in the
    // embedded item of its attachment's source.
    auto embedded = std::make_shared<IPSTAttach::Embedded>();
    embedded->lines = std::move(parts.lines);
    embedded->recipients = std::move(parts.recipients);
    embedded->fields = std::move(parts.fields);
    embedded->attaches = std::move(parts.attaches);
    embedded->displayName = mail.Subject();
    return embedded;
}

}  // namespace

rdo::SourceItem ReadSourceItem(TPSTDetailItem& item, QStringList* warnings, bool withRecipients)
{
    // Starts from the store's code page as the fallback. A mail attached to another goes through
    // readSourceItem instead, with the code page of its parent.
    return readSourceItem(item, storeCodePageOf(item), warnings, withRecipients);
}

int SourceCodePage(TPSTDetailItem& item, const rdo::SourceItem& source)
{
    // The source must have been read from this same item, since its properties decide before the
    // store does.
    return messageCodePage(source.properties, storeCodePageOf(item));
}

TOSTRecipientList::TOSTRecipientList(TPSTMailItem& mail, TRecipientType type, std::optional<int> sourceCodePage,
                                     TAttachWarnings warnings, std::shared_ptr<void> keepAlive)
    : FMail(mail), FSourceCodePage(sourceCodePage), FWarnings(std::move(warnings)), FKeepAlive(std::move(keepAlive))
{
    // Only the row numbers are collected here, under the lock; names and addresses are read in
    // GetItem. The list keeps a reference to the mail, so with an empty keepAlive the caller has
    // to keep the mail open.
    TItemHostLock locker(mail.GetLockProvider());
    FRows = mail.RecipientRows(type);
}

std::optional<TPSTRecipient> TOSTRecipientList::GetItem(int index)
{
    // An index outside the list throws std::out_of_range. The number found is a row of the whole
    // recipient table, not a position among recipients of this type.
    const int set = FRows.at(std::size_t(index));
    ItemRecords row;
    std::optional<TMailRecipient> r;
    {
        // Released at the end of the block, before recipientRow takes the same lock for its own
        // read.
        TItemHostLock locker(FMail.GetLockProvider());
        r = FMail.ReadRecipient(set, &row);
    }
    // The row held a type when the list was made; a read that fails now
    // (the library short of memory for it) would give a recipient
    // without name or address.
    if (!r) {
        // Rows count from 0 in the table and from 1 in the message, so row 0 is reported as row 1.
        if (FWarnings)
            FWarnings->append(
                QStringLiteral("the recipient in row %1 of the recipient table cannot be read again and is left out")
                    .arg(set + 1));
        return std::nullopt;
    }
    TPSTRecipient out{r->DisplayName, r->EMail, r->AddrType};
    // Source properties are added only when a code page was given; otherwise the recipient has
    // just its name, address and address type.
    if (FSourceCodePage)
        out.Source = std::make_shared<const rdo::SourceProperties>(
            recipientRow(FMail, row, set, *FSourceCodePage, FWarnings.get()));
    return out;
}

TPSTRecipients MailRecipients(TPSTMailItem& mail, TAttachWarnings warnings, std::optional<int> sourceCodePage,
                              std::shared_ptr<void> keepAlive)
{
    TPSTRecipients recipients;
    recipients.FSender = SenderOf(mail);
    auto list = [&](TRecipientType type) {
        // Warnings and keepAlive are copied, not moved, as the lambda runs three times; any one of
        // the lists is then enough to keep the mail open.
        return std::make_shared<TOSTRecipientList>(mail, type, sourceCodePage, warnings, keepAlive);
    };
    recipients.FTo = list(TRecipientType::rtTo);
    recipients.FCC = list(TRecipientType::rtCC);
    recipients.FBCC = list(TRecipientType::rtBCC);
    return recipients;
}

QString TPSTAttach::FileName()
{
    return FAttach.FileName();
}

QString TPSTAttach::ContentID()
{
    return FAttach.ContentID();
}

QIODevice* TPSTAttach::Stream()
{
    try {
        // The device belongs to the attachment, so the caller must not delete it. An EPSTError
        // becomes a warning and a null result; other exceptions pass through.
        return &FAttach.Content();
    } catch (const EPSTError& e) {
        warn(QString::fromStdString(e.what()));
        return nullptr;
    }
}

bool TPSTAttach::LeaveOut(const QString& reason)
{
    // The answer is true for any reason; the reason itself is kept as a warning.
    warn(reason);
    return true;
}

void TPSTAttach::warn(const QString& reason)
{
    if (FWarnings)
        FWarnings->append(
            QStringLiteral("the attachment \"%1\" cannot be read and is left out: %2").arg(FAttach.FileName(), reason));
}

std::uint32_t TPSTAttach::SourceIdentity()
{
    return FAttach.ID();
}

// Takes ownership of an attachment opened on its own. FAttach refers to the object that FOwned
// holds, so FOwned must be initialised first and attach must not be null.
TPSTAttach::TPSTAttach(std::shared_ptr<TPSTAttachItem> attach, TAttachWarnings warnings,
                       std::optional<int> sourceCodePage, std::shared_ptr<void> keepAlive)
    : FKeepAlive(std::move(keepAlive)), FOwned(std::move(attach)), FAttach(*FOwned), FWarnings(std::move(warnings)),
      FSourceCodePage(sourceCodePage)
{
}

std::shared_ptr<const rdo::SourceAttachment> TPSTAttach::OwnSource()
{
    if (!FSourceCodePage || FSourceRead)
        return FSource;
    // Set before the read, so that an attachment without readable properties is not tried again
    // and no warning is given twice.
    FSourceRead = true;
    // One whose properties cannot be read has none to carry over.
    if (FAttach.propertiesReadable())
        FSource = std::make_shared<const rdo::SourceAttachment>(
            sourceAttachment(FAttach, *FSourceCodePage, FWarnings.get(), false));
    return FSource;
}

std::shared_ptr<IPSTAttach::Embedded> TPSTAttach::EmbeddedMessage()
{
    TPSTAttachMailItem* mail = FAttach.AsMailItem();
    if (!mail)
        return nullptr;
    // An attachment without an owner comes from a kept list. Its source, inner attachments
    // included, was gathered when TPSTAttachments was built, so the parts are made without one.
    if (!FOwned) {
        TMailParts parts = BuildMailParts(*mail, false, FWarnings);
        warnListDamage(*mail, FWarnings.get());
        return embeddedOf(std::move(parts), *mail);
    }
    // The mail's attachments are opened from it as the writer asks for
    // them: it stays open, and what it was opened from, while they are.
    std::optional<int> codePage;
    // Without a source of its own the code page stays unset, and the recipients and attachments of
    // this mail then carry no source either.
    if (const std::shared_ptr<const rdo::SourceAttachment> own = OwnSource(); own && own->embedded)
        codePage = messageCodePage(own->embedded->properties, *FSourceCodePage);
    // Each level holds the attachment it was opened from and the holder of the level above. For a
    // mail within a mail within a stored mail, the innermost parts thus keep both attached mails
    // open.
    auto keepAlive = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<TPSTAttachItem>>>(FKeepAlive,
                                                                                                         FOwned);
    TMailParts parts = mailParts(*mail, FWarnings, codePage, keepAlive);
    parts.attaches = std::make_shared<TPSTAttachments>(*mail, FWarnings, codePage, std::move(keepAlive));
    warnListDamage(*mail, FWarnings.get());
    return embeddedOf(std::move(parts), *mail);
}

TPSTAttachments::TPSTAttachments(TPSTDetailItem& item, TAttachWarnings warnings, rdo::SourceItem* source)
{
    if (!keepsItsList(item)) {
        // FItem is what tells the two ways apart later: set here, attachments are opened on
        // demand; in the branch below it is left alone and FList holds them.
        FItem = &item;
        openEach(std::move(warnings),
                 source ? std::optional<int>(messageCodePage(source->properties, storeCodePageOf(item))) : std::nullopt,
                 {});
        return;
    }
    // The attachments are wrapped by reference, so the item's list must outlive these objects.
    for (TPSTAttachItem* attach : attachmentsOf(item)) {
        FList.push_back(std::make_shared<TPSTAttach>(*attach, warnings));
        // One whose properties cannot be read has none to carry over; the
        // writer's attachment finds its own by identity all the same.
        if (source && attach->propertiesReadable())
            source->attachments.push_back(
                sourceAttachment(*attach, SourceCodePage(item, *source), warnings.get(), true));
    }
}

TPSTAttachments::TPSTAttachments(TPSTDetailItem& item, TAttachWarnings warnings, std::optional<int> sourceCodePage,
                                 std::shared_ptr<void> keepAlive)
    : FItem(&item)
{
    // Opens one by one without asking keepsItsList; EmbeddedMessage uses this for a mail it holds
    // open through keepAlive.
    openEach(std::move(warnings), sourceCodePage, std::move(keepAlive));
}

void TPSTAttachments::openEach(TAttachWarnings warnings, std::optional<int> sourceCodePage,
                               std::shared_ptr<void> keepAlive)
{
    FWarnings = std::move(warnings);
    FSourceCodePage = sourceCodePage;
    FKeepAlive = std::move(keepAlive);
    // FItem must be set before this call. The count is taken once, and GetItem checks its index
    // against it.
    FCount = FItem->storedAttachmentCount();
    FOwnerCodePage = declaredCodePage(FItem->records());
}

int TPSTAttachments::Count()
{
    return FItem ? FCount : int(FList.size());
}

std::shared_ptr<IPSTAttach> TPSTAttachments::GetItem(int index)
{
    // The two ways differ on a bad index: a kept list throws std::out_of_range, the other way
    // returns null.
    if (!FItem)
        return FList.at(std::size_t(index));
    if (index < 0 || index >= FCount)
        return nullptr;
    PffItemPtr library;
    {
        // The library is called under the host's lock. Only a result of 1 gives a handle to keep;
        // after any other, what is left in raw goes to the deleter while the lock is still held.
        TItemHostLock locker(FItem->GetLockProvider());
        ErrorSlot error;
        libpff_item_t* raw = nullptr;
        if (FItem->storedAttachment(index, &raw, error.out()) == 1)
            library.reset(raw);
        else
            PffItemDeleter{}(raw);
    }
    // Nothing is cached: asking twice for one index opens it twice, and only the caller keeps the
    // result. After a failed open the attachment is still made, over an empty handle, so an index
    // in range does not give null.
    auto attach = std::make_shared<TPSTAttachItem>(FItem->GetLockProvider(), std::move(library));
    attach->setOwnerCodePage(FOwnerCodePage);
    attach->setIndex(index);
    return std::make_shared<TPSTAttach>(std::move(attach), FWarnings, FSourceCodePage, FKeepAlive);
}

TPSTRecipient SenderOf(TPSTMailItem& mail)
{
    const TMailRecipient& sender = mail.Sender();
    return {sender.DisplayName, sender.EMail, sender.AddrType};
}

TMailParts BuildMailParts(TPSTMailItem& mail, bool withSource, TAttachWarnings warnings)
{
    // Done before the source is read, as ReadSourceItem would drop its warnings on a null list.
    if (!warnings)
        warnings = std::make_shared<QStringList>();
    rdo::SourceItem source;
    std::optional<int> codePage;
    if (withSource) {
        // Recipients are left out here because each one brings its own source row from
        // TOSTRecipientList.
        source = ReadSourceItem(mail, warnings.get(), false);
        codePage = SourceCodePage(mail, source);
    }
    // The empty keepAlive means that nothing here holds the mail: the caller must keep it open
    // while the parts are in use.
    TMailParts parts = mailParts(mail, std::move(warnings), codePage, {});
    parts.source = std::move(source);
    // Comes after parts.source is set, because the constructor takes the code page from it and,
    // for a kept list, adds the attachments to it. The warnings are taken from parts, as the local
    // pointer has been moved away.
    parts.attaches = std::make_shared<TPSTAttachments>(mail, parts.warnings, withSource ? &parts.source : nullptr);
    return parts;
}

}  // namespace engine
