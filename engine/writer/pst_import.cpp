#include "engine/writer/pst_import.h"

#include "engine/writer/contact_text.h"
#include "foundation/strings/delimited_text.h"
#include "platform/pst/ltp/property_tag.h"
#include "platform/rdo/address_entry.h"
#include "platform/rdo/ole_error.h"
#include "platform/rdo/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace engine {

namespace {

using pst::ltp::PropertyTag;
using pst::ltp::PropertyType;
using pst::ltp::PropertyValue;
namespace ltp = pst::ltp;

// The writer runs in the 64-bit program; the import server declares itself 32-bit.
constexpr int kProgramBits = 64;

std::u16string u16(const QString& s)
{
    return s.toStdU16String();
}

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

// Reads to the end. A failed read raises, also on a device without a size
// (a pipe), whose atEnd() cannot tell a failure from the end.
QByteArray readAll(QIODevice& stream, const QString& fileName)
{
    constexpr qint64 kChunk = 1 << 20;
    QByteArray data;
    for (;;) {
        const qsizetype at = data.size();
        data.resize(at + kChunk);
        const qint64 n = stream.read(data.data() + at, kChunk);
        if (n < 0 || (n == 0 && !stream.isSequential() && stream.pos() < stream.size()))
            throw EOleSysError(QStringLiteral("Reading the attachment \"%1\" failed: %2").arg(fileName, stream.errorString()),
                               rdo::E_FAIL);
        data.resize(at + n);
        if (n == 0)
            return data;
    }
}

void addRecipients(rdo::Item& item, const std::shared_ptr<IPSTRecipients>& list, int recipientType)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        const TPSTRecipient r = list->GetItem(i);
        if (r.AddressType.compare(QStringLiteral("EX"), Qt::CaseInsensitive) == 0) {
            const pst::Bytes id = rdo::exchangeEntryId(u16(r.Address));
            item.addRecipientByEntryId(r.Name, r.Address, QByteArray(reinterpret_cast<const char*>(id.data()), qsizetype(id.size())),
                                       recipientType);
        } else {
            item.addRecipient(r.Name, r.Address, r.AddressType, recipientType);
        }
    }
}

QByteArray emlOf(const QStringList& lines)
{
    QByteArray eml;
    for (const QString& line : lines) {
        eml += line.toUtf8();
        eml += "\r\n";
    }
    return eml;
}

void addAttachments(rdo::Item& item, IPSTAttaches* attaches);

// A mail as an item: its text, recipients, RTF, read state, received time
// and attachments (attached mails as embedded messages).
rdo::Item mailItem(const QStringList& lines, const TPSTRecipients& recipients, const TPSTFields& fields,
                   IPSTAttaches* attaches)
{
    rdo::Item item(QStringLiteral("IPM.Note"));
    item.setSent(true);
    item.importRfc822(emlOf(lines));
    // A From the text cannot carry (an Exchange X.500 address is no RFC 5322
    // address) would leave the mail without a sender.
    const TPSTRecipient& sender = recipients.FSender;
    if (!item.hasSender() && !(sender.Name.isEmpty() && sender.Address.isEmpty()))
        item.setSender(sender.Name, sender.Address, sender.AddressType);
    addRecipients(item, recipients.FTo, 1);
    addRecipients(item, recipients.FCC, 2);
    addRecipients(item, recipients.FBCC, 3);
    if (const QByteArray rtf = rtfBytes(fields.Get(QStringLiteral("RTF"))); !rtf.isEmpty())
        item.setRtfBody(rtf);
    QVariant value;
    if (fields.Exists(QStringLiteral("read"), value))
        item.setRead(value.toBool());
    if (fields.Exists(QStringLiteral("received"), value))
        item.setReceivedTime(value.toDateTime());
    addAttachments(item, attaches);
    return item;
}

// Files by value, attached mails as embedded messages; attaches may be null.
void addAttachments(rdo::Item& item, IPSTAttaches* attaches)
{
    if (!attaches)
        return;
    for (int i = 0; i < attaches->Count(); ++i) {
        std::shared_ptr<IPSTAttach> a = attaches->GetItem(i);
        if (!a)
            continue;
        if (auto embedded = a->EmbeddedMessage()) {
            item.addEmbeddedMessage(
                mailItem(embedded->lines, embedded->recipients, embedded->fields, embedded->attaches.get()),
                embedded->displayName);
            continue;
        }
        QIODevice* stream = a->Stream();
        const QByteArray data = stream ? readAll(*stream, a->FileName()) : QByteArray();
        item.addAttachment(data, a->FileName(), a->ContentID());
    }
}

// Contact properties by key ([MS-OXOCNTC]); the rest are named properties of PSETID_Address.
struct ContactProperty {
    TPSTContactField field;
    PropertyTag tag;      // id 0: a named property
    std::uint32_t lid;    // its LID in PSETID_Address
};

const ContactProperty kContactProperties[] = {
    {TPSTContactField::pcfDisplayName, ltp::PidTagDisplayName, 0},
    {TPSTContactField::pcfFileAs, {0, PropertyType::String}, 0x8005},
    {TPSTContactField::pcfGenerationalAbbreviation, {0x3A05, PropertyType::String}, 0},
    {TPSTContactField::pcfGivenName, {0x3A06, PropertyType::String}, 0},
    {TPSTContactField::pcfInitials, {0x3A0A, PropertyType::String}, 0},
    {TPSTContactField::pcfSurname, {0x3A11, PropertyType::String}, 0},
    {TPSTContactField::pcfPostalAddress, {0x3A15, PropertyType::String}, 0},
    {TPSTContactField::pcfCompanyName, {0x3A16, PropertyType::String}, 0},
    {TPSTContactField::pcfJobTitle, {0x3A17, PropertyType::String}, 0},
    {TPSTContactField::pcfDepartmentName, {0x3A18, PropertyType::String}, 0},
    {TPSTContactField::pcfOfficeLocation, {0x3A19, PropertyType::String}, 0},
    {TPSTContactField::pcfCallbackPhoneNumber, {0x3A02, PropertyType::String}, 0},
    {TPSTContactField::pcfPrimaryPhoneNumber, {0x3A1A, PropertyType::String}, 0},
    {TPSTContactField::pcfHomePhoneNumber, {0x3A09, PropertyType::String}, 0},
    {TPSTContactField::pcfBusinessPhoneNumber1, {0x3A08, PropertyType::String}, 0},
    {TPSTContactField::pcfBusinessPhoneNumber2, {0x3A1B, PropertyType::String}, 0},
    {TPSTContactField::pcfMobilePhoneNumber, {0x3A1C, PropertyType::String}, 0},
    {TPSTContactField::pcfBusinessFaxNumber, {0x3A24, PropertyType::String}, 0},
    {TPSTContactField::pcfCountry, {0x3A26, PropertyType::String}, 0},
    {TPSTContactField::pcfLocality, {0x3A27, PropertyType::String}, 0},
    {TPSTContactField::pcfTitle, {0x3A45, PropertyType::String}, 0},
    {TPSTContactField::pcfEMailAddress1, {0, PropertyType::String}, 0x8083},
    {TPSTContactField::pcfEMailAddress2, {0, PropertyType::String}, 0x8093},
    {TPSTContactField::pcfEMailAddress3, {0, PropertyType::String}, 0x80A3},
    {TPSTContactField::pcfIMAddress, {0, PropertyType::String}, 0x8062},
    {TPSTContactField::pcfWorkAddress, {0, PropertyType::String}, 0x801B},
    {TPSTContactField::pcfWebAddress, {0, PropertyType::String}, 0x802B},  // PidLidHtml: Outlook's "Web page address"
    {TPSTContactField::pcfNotes, ltp::PidTagBody, 0},
};
constexpr PropertyTag kBirthday{0x3A42, PropertyType::Time};
constexpr std::uint32_t kLidBirthdayLocal = 0x80DE;
constexpr PropertyTag kAttachmentContactPhoto{0x7FFF, PropertyType::Boolean};
constexpr std::uint32_t kLidHasPicture = 0x8015;
constexpr std::uint32_t kLidAppointmentStartWhole = 0x820D;
constexpr std::uint32_t kLidAppointmentEndWhole = 0x820E;
constexpr std::uint32_t kLidLocation = 0x8208;
constexpr PropertyTag kStartDate{0x0060, PropertyType::Time};
constexpr PropertyTag kEndDate{0x0061, PropertyType::Time};

void setText(rdo::Item& item, PropertyTag tag, std::uint32_t lid, const QString& text)
{
    if (tag.id)
        item.draft().properties.set(tag, PropertyValue::string(u16(text)));
    else
        item.draft().properties.setNamed(ltp::PropertyName::numeric(ltp::PSETID_Address, lid),
                                         PropertyValue::string(u16(text)));
}

}  // namespace

TPSTImport::TPSTImport(const QString& path) : FPSTFileName(path)
{
    FSession = std::make_unique<rdo::Session>(kProgramBits);
    if (!QFileInfo::exists(path)) {
        // Made whole under a temporary name beside it, then renamed, so a
        // failure leaves no half-made destination.
        const QFileInfo info(path);
        const QString temporary = info.dir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        try {
            rdo::PstStore fresh(temporary);
            fresh.close();
        } catch (const EOleSysError& e) {
            QFile::remove(temporary);
            // The user knows the file by the name they gave, not by ours.
            throw EOleSysError(QString::fromStdString(e.what()).replace(temporary, path), e.ErrorCode());
        } catch (...) {
            QFile::remove(temporary);
            throw;
        }
        rdo::placeNewFile(temporary, path);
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
                         const TPSTFields& Fields, IPSTAttaches* Attaches)
{
    rdo::Item item = mailItem(Lines, Recipients, Fields, Attaches);
    FStore->save(Folder, item.draft());
}

void TPSTImport::AddContact(const rdo::Folder* Folder, const QString& Contact)
{
    const rdo::Folder folder = Folder ? *Folder : FStore->defaultFolder(rdo::DefaultFolder::Contacts);
    rdo::Item item(QStringLiteral("IPM.Contact"));
    item.setSent(true);
    for (const ContactFieldValue& v : ParseContactText(Contact)) {
        if (v.field == TPSTContactField::pcfBirthday) {
            // Outlook shows PidLidBirthdayLocal ([MS-OXOCNTC] 2.2.1.5.2); the value has no zone to convert.
            const auto birthday = PropertyValue::time(rdo::fileTimeOf(v.birthday));
            item.draft().properties.set(kBirthday, birthday);
            item.draft().properties.setNamed(ltp::PropertyName::numeric(ltp::PSETID_Address, kLidBirthdayLocal), birthday);
        } else if (v.field == TPSTContactField::pcfAvatar) {
            // [MS-OXOCNTC] 2.2.1.8.3: the photo's file and display name.
            const QString name = QStringLiteral("ContactPicture.jpg");
            item.addAttachment(v.picture, name, QString());
            auto& photo = item.draft().attachments.back().properties;
            photo.set(kAttachmentContactPhoto, PropertyValue::boolean(true));
            photo.set(ltp::PidTagDisplayName, PropertyValue::string(u16(name)));
            item.draft().properties.setNamed(ltp::PropertyName::numeric(ltp::PSETID_Address, kLidHasPicture),
                                             PropertyValue::boolean(true));
        } else {
            for (const ContactProperty& p : kContactProperties) {
                if (p.field == v.field)
                    setText(item, p.tag, p.lid, v.text);
            }
        }
    }
    FStore->save(folder, item.draft());
}

void TPSTImport::AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields, const TPSTRecipients& Recipients,
                                IPSTAttaches* Attaches)
{
    const rdo::Folder folder = Folder ? *Folder : FStore->defaultFolder(rdo::DefaultFolder::Calendar);
    rdo::Item item(QStringLiteral("IPM.Appointment"));
    item.setSent(true);
    QVariant v;
    if (Fields.Exists(QStringLiteral("subject"), v))
        item.setSubject(v.toString());
    if (Fields.Exists(QStringLiteral("textbody"), v))
        item.setBody(v.toString());
    if (Fields.Exists(QStringLiteral("htmlbody"), v) && !v.toString().isEmpty())
        item.setHtmlBody(v.toString());
    if (Fields.Exists(QStringLiteral("rtfbody"), v))
        if (const QByteArray rtf = rtfBytes(v); !rtf.isEmpty())
            item.setRtfBody(rtf);
    auto& p = item.draft().properties;
    if (Fields.Exists(QStringLiteral("start"), v) && v.toDateTime().isValid()) {
        const auto t = PropertyValue::time(rdo::fileTimeOf(v.toDateTime()));
        p.setNamed(ltp::PropertyName::numeric(ltp::PSETID_Appointment, kLidAppointmentStartWhole), t);
        p.set(kStartDate, t);
    }
    if (Fields.Exists(QStringLiteral("end"), v) && v.toDateTime().isValid()) {
        const auto t = PropertyValue::time(rdo::fileTimeOf(v.toDateTime()));
        p.setNamed(ltp::PropertyName::numeric(ltp::PSETID_Appointment, kLidAppointmentEndWhole), t);
        p.set(kEndDate, t);
    }
    if (Fields.Exists(QStringLiteral("location"), v))
        p.setNamed(ltp::PropertyName::numeric(ltp::PSETID_Appointment, kLidLocation), PropertyValue::string(u16(v.toString())));
    addRecipients(item, Recipients.FTo, 1);
    addRecipients(item, Recipients.FCC, 2);
    addRecipients(item, Recipients.FBCC, 3);
    addAttachments(item, Attaches);
    FStore->save(folder, item.draft());
}

void TPSTImport::Commit()
{
    FStore->commit();
}

bool TPSTImport::PasswordProtected()
{
    return FStore->passwordProtected();
}

void TPSTImport::Close()
{
    FStore->close();
}

}  // namespace engine
