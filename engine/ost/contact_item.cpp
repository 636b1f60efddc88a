/*
 * Answers a contact's fields by kind: birthday, notes, picture and file-as name need handling of
 * their own, and the rest are read as text through the field table. Reading a picture can throw
 * EPSTError, since it goes through Bytes.
 */
#include "engine/ost/contact_item.h"

#include "engine/body/rtf_to_html.h"
#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_body_reader.h"
#include "engine/ost/mail_item.h"
#include "platform/mapi_tags/long_ids.h"
#include "platform/mapi_tags/property_tags.h"

namespace engine {

QVariant TPSTContactItem::Field(TPSTContactField field)
{
    switch (field) {
    case TPSTContactField::pcfBirthday: {
        // PidLidBirthdayLocal holds the birthday as local wall time already.
        const auto value = readEntryFiletime(records(), 0, mapi::PidLidBirthdayLocal.lid);
        const QDateTime birthday = value ? filetimeAsLocalWallTime(*value) : QDateTime();
        // A missing or invalid date gives a null variant, whereas missing notes or a missing
        // picture give an empty string or byte array.
        return birthday.isValid() ? QVariant(birthday) : QVariant();
    }
    case TPSTContactField::pcfNotes: {
        ErrorSlot slot;
        size_t size = 0;
        // The size is asked for only to learn whether a plain-text body exists; an existing one is
        // used even if empty, and RTF is the fallback.
        if (item() && libpff_message_get_plain_text_body_size(item(), &size, slot.out()) == 1)
            return QString::fromUtf8(readMessageBody(item(), BodyKind::PlainText));
        const QString rtf = QString::fromUtf8(readMessageBody(item(), BodyKind::Rtf));
        if (rtf.isEmpty())
            return QString();
        // The notes are the plain-text body: the RTF's text, not a rendering.
        return body::RtfToText(rtf, StoreBodyCodePage(storeCodePage()));
    }
    case TPSTContactField::pcfAvatar: {
        TAttachList& list = Attaches(true);
        const int count = list.Count();
        for (int i = 0; i < count; ++i) {
            TPSTAttachItem* attach = list.GetAttach(i);
            // Count may predate the building of the list, which can come out shorter when a
            // container expands to nothing.
            if (!attach)
                break;
            if (attach->IsContactPhoto())
                return attach->Bytes();
        }
        return QByteArray();
    }
    case TPSTContactField::pcfFileAs:
        return subjectText(ReadEntryUTF16(records(), 0, mapi::PidTagSubject.id));
    default:
        return ReadEntryUTF16(records(), 0, mapi::contactFieldRow(field).entry());
    }
}

}  // namespace engine
