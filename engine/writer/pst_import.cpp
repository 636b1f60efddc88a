#include "engine/writer/pst_import.h"

#include "engine/writer/contact_text.h"
#include "engine/writer/empty_pst.h"
#include "engine/writer/pst_field_names.h"
#include "foundation/strings/delimited_text.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/rdo/ole_error.h"
#include "platform/system/file_calls.h"

#include <QFile>
#include <QFileInfo>

namespace engine {

namespace {

// The RTF field: the bytes as read from the source, stored as they are. A
// road that hands text instead gets it back as Latin-1, or as UTF-8 where
// it holds more than Latin-1 can.
QByteArray rtfBytes(const QVariant& rtf)
{
    if (rtf.typeId() == QMetaType::QByteArray)
        return rtf.toByteArray();
    const QString text = rtf.toString();
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

// An attachment's stream, read by the store block by block as the item is
// saved. A failed read raises, also on a device without a size (a pipe),
// whose atEnd() cannot tell a failure from the end; unless the attachment
// would rather be left out (IPSTAttach::LeaveOut).
class StreamData final : public rdo::AttachmentData {
public:
    StreamData(std::shared_ptr<IPSTAttach> attach, QIODevice& stream) : m_attach(std::move(attach)), m_stream(stream) {}

    std::optional<std::size_t> read(std::span<char> buffer) override
    {
        const qint64 n = m_stream.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0 && (m_stream.isSequential() || m_stream.pos() >= m_stream.size()))
            return 0;
        const QString fileName = m_attach->FileName();
        if (m_attach->LeaveOut(m_stream.errorString()))
            return std::nullopt;
        throw EOleSysError(
            QStringLiteral("Reading the attachment \"%1\" failed: %2").arg(fileName, m_stream.errorString()),
            rdo::E_FAIL);
    }

private:
    std::shared_ptr<IPSTAttach> m_attach;  // owns the stream
    QIODevice& m_stream;
};

// Borrowed for as long as the item that reads it is being saved.
template <class T>
std::shared_ptr<T> borrowed(T* object)
{
    return std::shared_ptr<T>(std::shared_ptr<void>(), object);
}

// An item's recipients as its store reads them: To, then Cc, then Bcc, each
// with the source row it stands for: its own, or else the next of its type
// among the source item's rows.
class RecipientsOf final : public rdo::RecipientSource {
public:
    RecipientsOf(const TPSTRecipients& recipients, std::shared_ptr<const rdo::SourceItem> source)
        : m_lists{recipients.FTo, recipients.FCC, recipients.FBCC}, m_source(std::move(source))
    {
        if (m_source)
            m_pairing.emplace(*m_source);
    }

    std::optional<Recipient> next() override
    {
        for (; m_list < 3; ++m_list, m_index = 0) {
            const std::shared_ptr<IPSTRecipients>& list = m_lists[m_list];
            const int type = m_list + 1;
            while (list && m_index < list->Count()) {
                std::optional<PairedRecipient> p = PairRecipient(*list, m_index++, type,
                                                                 m_pairing ? &*m_pairing : nullptr);
                if (!p)
                    continue;
                TPSTRecipient& r = p->recipient;
                std::shared_ptr<const rdo::SourceProperties> row =
                    r.Source ? std::move(r.Source)
                    : p->row ? std::shared_ptr<const rdo::SourceProperties>(m_source, p->row)
                             : nullptr;
                return Recipient{r.Name, r.Address, r.AddressType, type, std::move(row)};
            }
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<IPSTRecipients> m_lists[3];
    int m_list = 0;
    int m_index = 0;
    std::shared_ptr<const rdo::SourceItem> m_source;
    std::optional<rdo::RecipientRowPairing> m_pairing;
};

QByteArray emlOf(const QStringList& lines)
{
    QByteArray eml;
    for (const QString& line : lines) {
        eml += line.toUtf8();
        eml += "\r\n";
    }
    return eml;
}

bool isExchange(const QString& addressType)
{
    return addressType.compare(QStringLiteral("EX"), Qt::CaseInsensitive) == 0;
}

void addAttachments(rdo::Item& item, std::shared_ptr<IPSTAttaches> attaches,
                    std::shared_ptr<const rdo::SourceItem> source);

// A mail as an item: its text, recipients, RTF, read state, received time
// and attachments (attached mails as embedded messages), then what the
// source holds beyond them.
rdo::Item mailItem(const QStringList& lines, const TPSTRecipients& recipients, const TPSTFields& fields,
                   std::shared_ptr<IPSTAttaches> attaches, std::shared_ptr<const rdo::SourceItem> source)
{
    rdo::Item item(QStringLiteral("IPM.Note"));
    item.setSent(true);
    item.importRfc822(emlOf(lines));
    // The text carries an Exchange sender's X.500 address as if it were an
    // Internet one; and a From it cannot carry at all would leave the mail
    // without a sender.
    const TPSTRecipient& sender = recipients.FSender;
    const bool hasSender = !(sender.Name.isEmpty() && sender.Address.isEmpty());
    if (hasSender && (isExchange(sender.AddressType) || !item.hasSender()))
        item.setSender(sender.Name, sender.Address, sender.AddressType);
    item.addRecipients(std::make_unique<RecipientsOf>(recipients, source));
    if (const QByteArray rtf = rtfBytes(fields.Get(field_names::kRtf)); !rtf.isEmpty())
        item.setRtfBody(rtf);
    QVariant value;
    if (fields.Exists(field_names::kRead, value))
        item.setRead(value.toBool());
    if (fields.Exists(field_names::kReceived, value))
        item.setReceivedTime(value.toDateTime());
    addAttachments(item, std::move(attaches), source);
    if (source)
        item.carryOver(*source, rdo::SentState::FromSource);
    return item;
}

// The source's properties the attachment at `position` of its list stands
// for: its own, or else those paired from the source item; null when there
// are none.
std::shared_ptr<const rdo::SourceAttachment> sourceOf(IPSTAttach& attach, int position,
                                                      const std::shared_ptr<const rdo::SourceItem>& source)
{
    if (std::shared_ptr<const rdo::SourceAttachment> own = attach.OwnSource())
        return own;
    if (source)
        if (const rdo::SourceAttachment* paired = rdo::pairedAttachment(*source, attach.SourceIdentity(),
                                                                        std::size_t(position)))
            return std::shared_ptr<const rdo::SourceAttachment>(source, paired);
    return nullptr;
}

// Whether the source's attachment is the contact's picture: it is flagged as
// one, or carries the name Outlook gives the picture.
bool isContactPhoto(const rdo::SourceAttachment& a)
{
    if (const rdo::SourceProperty* flag = rdo::findProperty(a.properties, mapi::PidTagAttachmentContactPhoto.id))
        return !flag->value.isEmpty() && flag->value[0] != 0;
    const rdo::SourceProperty* name = rdo::findProperty(a.properties, mapi::PidTagAttachLongFilename.id);
    return name && !a.embedded &&
           QString::fromUtf16(reinterpret_cast<const char16_t*>(name->value.constData()), name->value.size() / 2)
                   .compare(QLatin1String("ContactPicture.jpg"), Qt::CaseInsensitive) == 0;
}

// Whether one of the attachments the writer is handed is the contact's
// picture, judged by the source properties each stands for: those it
// carries itself (the import server's road) as well as those paired from
// the item's source.
bool hasContactPhoto(IPSTAttaches* attaches, const std::shared_ptr<const rdo::SourceItem>& source)
{
    const int count = attaches ? attaches->Count() : 0;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IPSTAttach> a = attaches->GetItem(i);
        if (!a)
            continue;
        if (const std::shared_ptr<const rdo::SourceAttachment> from = sourceOf(*a, i, source);
            from && isContactPhoto(*from))
            return true;
    }
    return false;
}

// An item's attachments as its store reads them, one at a time: files by
// value, attached mails as embedded messages, each with the source's
// properties it stands for (its own, or else those paired from the source
// item). One whose data the source cannot deliver is passed over.
class AttachmentsOf final : public rdo::AttachmentSource {
public:
    AttachmentsOf(std::shared_ptr<IPSTAttaches> attaches, std::shared_ptr<const rdo::SourceItem> source)
        : m_attaches(std::move(attaches)), m_count(m_attaches->Count()), m_source(std::move(source))
    {
    }

    std::optional<Attachment> next() override
    {
        while (m_index < m_count) {
            const int index = m_index++;
            std::shared_ptr<IPSTAttach> a = m_attaches->GetItem(index);
            if (!a)
                continue;
            const std::shared_ptr<const rdo::SourceAttachment> from = sourceOf(*a, index, m_source);
            Attachment out;
            if (from)
                out.source = std::shared_ptr<const rdo::SourceProperties>(from, &from->properties);
            if (auto embedded = a->EmbeddedMessage()) {
                std::shared_ptr<const rdo::SourceItem> inner;
                if (from && from->embedded)
                    inner = std::shared_ptr<const rdo::SourceItem>(from, from->embedded.get());
                out.message = mailItem(embedded->lines, embedded->recipients, embedded->fields, embedded->attaches,
                                       std::move(inner));
                out.fileName = embedded->displayName;
                return out;
            }
            QIODevice* stream = a->Stream();
            if (!stream)
                continue;
            out.fileName = a->FileName();
            out.contentId = a->ContentID();
            out.data = std::make_shared<StreamData>(std::move(a), *stream);
            return out;
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<IPSTAttaches> m_attaches;
    int m_count;
    int m_index = 0;
    std::shared_ptr<const rdo::SourceItem> m_source;
};

// Attaches may be null.
void addAttachments(rdo::Item& item, std::shared_ptr<IPSTAttaches> attaches,
                    std::shared_ptr<const rdo::SourceItem> source)
{
    if (attaches)
        item.addAttachments(std::make_unique<AttachmentsOf>(std::move(attaches), std::move(source)));
}

}  // namespace

std::optional<PairedRecipient> PairRecipient(IPSTRecipients& list, int index, int recipientType,
                                             rdo::RecipientRowPairing* pairing)
{
    std::optional<TPSTRecipient> r = list.GetItem(index);
    const rdo::SourceProperties* row = r && r->Source ? r->Source.get()
                                       : pairing      ? pairing->next(recipientType)
                                                      : nullptr;
    if (!r)
        return std::nullopt;
    return PairedRecipient{std::move(*r), row};
}

TPSTImport::TPSTImport(const QString& path, int programBits) : FPSTFileName(path)
{
    FSession = std::make_unique<rdo::Session>(programBits);
    if (!sys::nameExists(path)) {
        WriteEmptyPST(path, TExistingFile::Refuse);
        FNewStore = true;
    }
    FStore = FSession->logonPstStore(path);
}

TPSTImport::~TPSTImport() = default;

rdo::Folder TPSTImport::GetRoot()
{
    return FStore->rootFolder();
}

rdo::Folder TPSTImport::GetInbox()
{
    return FStore->defaultFolder(rdo::DefaultFolder::Inbox);
}

rdo::Folder TPSTImport::AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    if (auto existing = FStore->findFolder(Parent, Name))
        return *existing;
    return FStore->addFolder(Parent, Name, FolderType);
}

rdo::Folder TPSTImport::AddRoleFolder(rdo::FolderRole Role, const rdo::Folder& Parent, const QString& Name,
                                      const QString& FolderType)
{
    const std::optional<rdo::Folder> own = FStore->roleFolder(Role);
    if (!own)
        return AddFolderLevel(Parent, Name, FolderType);
    if (FNewStore && !Name.isEmpty())
        FStore->renameFolder(*own, Name);
    return *own;
}

rdo::Folder TPSTImport::AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    rdo::Folder current = Parent;
    for (const QString& part : foundation::SplitDelimitedText(Name, QLatin1Char('\\'))) {
        if (!part.isEmpty())
            current = AddFolderLevel(current, part, FolderType);
    }
    return current;
}

void TPSTImport::AddMail(const rdo::Folder& Folder, const QStringList& Lines, const TPSTRecipients& Recipients,
                         const TPSTFields& Fields, IPSTAttaches* Attaches, const rdo::SourceItem* Source)
{
    FStore->save(Folder, mailItem(Lines, Recipients, Fields, borrowed(Attaches), borrowed(Source)));
}

void TPSTImport::AddContact(const rdo::Folder* Folder, const QString& Contact, IPSTAttaches* Attaches,
                            const rdo::SourceItem* Source)
{
    const rdo::Folder folder = Folder ? *Folder : FStore->defaultFolder(rdo::DefaultFolder::Contacts);
    rdo::Item item(QStringLiteral("IPM.Contact"));
    item.setSent(true);
    // The source's own picture travels as the attachment it is, unchanged;
    // the one the text carries is added only where none of the attachments
    // is the picture.
    const bool sourcePicture = hasContactPhoto(Attaches, borrowed(Source));
    for (const ContactFieldValue& v : ParseContactText(Contact)) {
        if (v.field == TPSTContactField::pcfBirthday) {
            item.setBirthday(v.birthday);
        } else if (v.field == TPSTContactField::pcfAvatar) {
            if (!sourcePicture)
                item.setContactPicture(v.picture);
        } else {
            item.setContactText(v.field, v.text);
        }
    }
    addAttachments(item, borrowed(Attaches), borrowed(Source));
    if (Source)
        item.carryOver(*Source, rdo::SentState::Sent);
    FStore->save(folder, item);
}

void TPSTImport::AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields, const TPSTRecipients& Recipients,
                                IPSTAttaches* Attaches, const rdo::SourceItem* Source)
{
    const rdo::Folder folder = Folder ? *Folder : FStore->defaultFolder(rdo::DefaultFolder::Calendar);
    rdo::Item item(QStringLiteral("IPM.Appointment"));
    item.setSent(true);
    QVariant v;
    if (Fields.Exists(field_names::kSubject, v))
        item.setSubject(v.toString());
    if (Fields.Exists(field_names::kTextBody, v))
        item.setBody(v.toString());
    if (Fields.Exists(field_names::kHtmlBody, v) && !v.toString().isEmpty())
        item.setHtmlBody(v.toString());
    if (Fields.Exists(field_names::kRtfBody, v))
        if (const QByteArray rtf = rtfBytes(v); !rtf.isEmpty())
            item.setRtfBody(rtf);
    if (Fields.Exists(field_names::kStart, v))
        item.setAppointmentStart(v.toDateTime());
    if (Fields.Exists(field_names::kEnd, v))
        item.setAppointmentEnd(v.toDateTime());
    if (Fields.Exists(field_names::kLocation, v))
        item.setLocation(v.toString());
    item.addRecipients(std::make_unique<RecipientsOf>(Recipients, borrowed(Source)));
    addAttachments(item, borrowed(Attaches), borrowed(Source));
    if (Source)
        item.carryOver(*Source, rdo::SentState::Sent);
    FStore->save(folder, item);
}

void TPSTImport::Commit()
{
    FStore->commit();
}

bool TPSTImport::PasswordProtected()
{
    return FStore->passwordProtected();
}

void TPSTImport::NameNewStore(const QString& Name)
{
    if (FNewStore && !Name.trimmed().isEmpty())
        FStore->setDisplayName(Name);
}

void TPSTImport::Close()
{
    FStore->close();
}

bool TPSTImport::Discard()
{
    FStore->close();
    if (!FNewStore)
        return false;
    // Removed while the store still holds its lock: another run cannot have
    // taken the file meanwhile.
    if (!sys::removeName(FPSTFileName))
        throw EOleSysError(
            QStringLiteral("The new PST \"%1\" holds nothing converted and cannot be removed").arg(FPSTFileName),
            rdo::E_FAIL);
    return true;
}

}  // namespace engine
