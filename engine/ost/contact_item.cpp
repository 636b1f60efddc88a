#include "engine/ost/contact_item.h"

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/property_tags.h"
#include "engine/ost/pst_file.h"

#include <array>

namespace engine {

namespace {

// The property of each text field, by TPSTContactField; 0 for the fields read
// otherwise.
constexpr std::array<PropertyId, kContactFieldCount> kFieldProperty{
    PidTagDisplayName,
    PidTagSubject,
    PidTagGeneration,
    PidTagGivenName,
    PidTagInitials,
    PidTagSurname,
    PidTagPostalAddress,
    PidTagCompanyName,
    PidTagTitle,
    PidTagDepartmentName,
    PidTagOfficeLocation,
    PidTagCallbackTelephoneNumber,
    PidTagPrimaryTelephoneNumber,
    PidTagHomeTelephoneNumber,
    PidTagBusinessTelephoneNumber,
    PidTagBusiness2TelephoneNumber,
    PidTagMobileTelephoneNumber,
    PidTagBusinessFaxNumber,
    PidTagCountry,
    PidTagLocality,
    PidTagDisplayNamePrefix,
    PidLidEmail1EmailAddress,
    PidLidEmail2EmailAddress,
    PidLidEmail3EmailAddress,
    PidLidInstantMessagingAddress,
    PidLidWorkAddress,
    0,  // birthday
    PidLidHtml,
    0,  // notes
    0,  // picture
};

const QLatin1String kContactPicture("ContactPicture.jpg");

}  // namespace

QVariant TPSTContactItem::Field(TPSTContactField field)
{
    switch (field) {
    case TPSTContactField::pcfBirthday: {
        // PidLidBirthdayLocal holds the birthday as local wall time already.
        const auto value = readEntryFiletime(item(), 0, PidLidBirthdayLocal);
        const QDateTime birthday = value ? filetimeAsLocalWallTime(*value) : QDateTime();
        return birthday.isValid() ? QVariant(birthday) : QVariant();
    }
    case TPSTContactField::pcfNotes: {
        ErrorSlot slot;
        size_t size = 0;
        if (item() && libpff_message_get_plain_text_body_size(item(), &size, slot.out()) == 1)
            return QString::fromUtf8(readMessageBody(item(), BodyKind::PlainText));
        const QString rtf = QString::fromUtf8(readMessageBody(item(), BodyKind::Rtf));
        if (rtf.isEmpty())
            return QString();
        TPSTFile* pst = file();
        IMailBodyDecoder* decoder = pst ? pst->bodyDecoder() : nullptr;
        return decoder ? decoder->rtfToHtml(rtf) : rtf;
    }
    case TPSTContactField::pcfAvatar: {
        TAttachList& list = Attaches(true);
        const int count = list.Count();
        for (int i = 0; i < count; ++i) {
            TPSTAttachItem* attach = list.GetAttach(i);
            if (!attach)
                break;
            if (attach->FileName().compare(kContactPicture, Qt::CaseInsensitive) == 0)
                return attach->Bytes();
        }
        return QByteArray();
    }
    case TPSTContactField::pcfFileAs:
        return subjectText(ReadEntryUTF16(item(), 0, PidTagSubject));
    default:
        return ReadEntryUTF16(item(), 0, kFieldProperty[static_cast<int>(field)]);
    }
}

}  // namespace engine
