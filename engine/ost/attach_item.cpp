/*
 * Turns a library attachment into names, type and content. The constructor decides the kind: an
 * embedded message becomes FMail and has no data, anything else is read on demand. Content builds
 * a device once and keeps it in FContent until Clear, and Bytes reads that device whole. Parts of
 * expanded containers use the same path with a buffer put into FContent beforehand.
 */
#include "engine/ost/attach_item.h"

#include "engine/ost/attach_data_device.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_error.h"
#include "platform/mapi_tags/property_tags.h"

#include <limits>

namespace engine {

namespace {

bool endsWithAny(const QString& name, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes)
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

// Gives 0 for a null attachment or a failed query, which matches neither the item nor the data
// type the callers test for.
int attachmentType(libpff_item_t* attachment, ErrorSlot& error)
{
    int type = 0;
    if (!attachment || libpff_attachment_get_type(attachment, &type, error.out()) != 1)
        return 0;
    return type;
}

}  // namespace

TPSTAttachItem::TPSTAttachItem() : TPSTItem(nullptr) {}

TPSTAttachItem::TPSTAttachItem(TItemHost* lockProvider, PffItemPtr attachment)
    : TPSTItem(std::move(attachment)), FLockProvider(lockProvider)
{
    if (attachmentType(item(), error) == LIBPFF_ATTACHMENT_TYPE_ITEM) {
        libpff_item_t* message = nullptr;
        if (libpff_attachment_get_item(item(), &message, error.out()) == 1)
            FMail = std::make_unique<TPSTAttachMailItem>(FLockProvider, PffItemPtr(message), -1);
        else
            PffItemDeleter{}(message);
    }
}

TPSTAttachItem::~TPSTAttachItem() = default;

// A mail named "Report" becomes "Report.msg", while "note.EML" stays as it is. Other attachments
// take the long name, then the short one, then "attach 3" for index 3, so setIndex affects the
// name.
QString TPSTAttachItem::FileName() const
{
    if (FMail) {
        const QString name = FMail->Name();
        return endsWithAny(name, {".msg", ".eml", ".p7m", ".mime"}) ? name : name + QLatin1String(".msg");
    }
    QString name = ReadEntryUTF8(records(), 0, mapi::PidTagAttachLongFilename.id, FOwnerCodePage);
    if (name.isEmpty())
        name = ReadEntryUTF8(records(), 0, mapi::PidTagAttachFilename.id, FOwnerCodePage);
    if (name.isEmpty())
        name = QLatin1String("attach ") + QString::number(FIndex);
    return name;
}

bool TPSTAttachItem::IsContactPhoto() const
{
    // A stored value decides even when it is false; the file name is consulted only when the
    // property is absent.
    if (const std::optional<bool> photo = readEntryBoolean(records(), 0, mapi::PidTagAttachmentContactPhoto.id))
        return *photo;
    return !FMail && FileName().compare(QLatin1String("ContactPicture.jpg"), Qt::CaseInsensitive) == 0;
}

QString TPSTAttachItem::ContentID() const
{
    return ReadEntryUTF8(records(), 0, mapi::PidTagAttachContentId.id, FOwnerCodePage);
}

QString TPSTAttachItem::ContentType() const
{
    return ReadEntryUTF8(records(), 0, mapi::PidTagAttachMimeTag.id, FOwnerCodePage);
}

QString TPSTAttachItem::ContentLocation() const
{
    return ReadEntryUTF8(records(), 0, mapi::PidTagAttachContentLocation.id, FOwnerCodePage);
}

// The size recorded as a property, 0 when absent; dataSize asks the library about the data itself.
qint64 TPSTAttachItem::Size()
{
    return readEntry32(records(), 0, mapi::PidTagAttachSize.id).value_or(0);
}

qint64 TPSTAttachItem::dataSize()
{
    size64_t size = 0;
    if (FMail || attachmentType(item(), error) != LIBPFF_ATTACHMENT_TYPE_DATA ||
        libpff_attachment_get_data_size(item(), &size, error.out()) != 1)
        return 0;
    return static_cast<qint64>(std::min<size64_t>(size, std::numeric_limits<qint64>::max()));
}

bool TPSTAttachItem::propertiesReadable() const
{
    // Without a library item there are no properties that could fail.
    return !item() || records().readable(0);
}

// Destroys the device, so a reference obtained from Content must not be used afterwards; the next
// Content call builds a new one.
void TPSTAttachItem::Clear()
{
    FContent.reset();
}

QIODevice& TPSTAttachItem::Content()
{
    if (!FContent) {
        // Without its properties libpff knows no type of the attachment and
        // would give it as empty.
        if (!propertiesReadable())
            throw EPSTError("its properties cannot be read");
        const bool data = !FMail && attachmentType(item(), error) == LIBPFF_ATTACHMENT_TYPE_DATA;
        // libpff reads data it cannot find as empty: an empty attachment
        // written in its place would lose it without a word.
        if (data && entryDataMissing(records(), 0, mapi::PidTagAttachDataBinary.id))
            throw EPSTError("its data is not in the file or cannot be read");
        size64_t size = 0;
        if (data && libpff_attachment_get_data_size(item(), &size, error.out()) == 1 && size > 0) {
            // The new device assumes that the library stands at offset 0, hence the seek before it
            // is created.
            if (size > static_cast<size64_t>(std::numeric_limits<qint64>::max()) ||
                libpff_attachment_data_seek_offset(item(), 0, SEEK_SET, error.out()) < 0)
                throw EPSTError("Attachment " + FileName().toStdString() + " can not be read");
            FContent = std::make_unique<TPffAttachmentDevice>(item(), static_cast<qint64>(size), FileName());
        } else {
            auto empty = std::make_unique<QBuffer>();
            empty->open(QIODevice::ReadOnly);
            FContent = std::move(empty);
        }
    }
    // The device is shared by all callers, so each call rewinds it and disturbs a read still under
    // way.
    if (!FContent->seek(0))
        throw EPSTError(FContent->errorString().toStdString());
    return *FContent;
}

QByteArray TPSTAttachItem::Bytes()
{
    QIODevice& content = Content();
    QByteArray data = content.readAll();
    // readAll reports no failure of its own: 100 bytes out of 300 would look like a complete
    // result without this comparison.
    if (data.size() != content.size())
        throw EPSTError(content.errorString().toStdString());
    content.seek(0);
    return data;
}

bool TPSTAttachItem::IsMime() const
{
    return endsWithAny(FileName(), {".mime", ".p7m"});
}

// Any name ending in ".dat" qualifies; the attachment list keeps the attachment unchanged if it
// yields no expansion.
bool TPSTAttachItem::IsTNef() const
{
    return ContentType().compare(QLatin1String("application/ms-tnef"), Qt::CaseInsensitive) == 0 ||
           endsWithAny(FileName(), {".dat"});
}

TPSTMemoryAttachItem::TPSTMemoryAttachItem(const QString& fileName, const QString& contentId,
                                           const QString& contentType, const QByteArray& data)
    : FFileName(fileName), FContentID(contentId), FContentType(contentType)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    // With FContent set, the inherited Content never turns to the library. The data exists only
    // here, which is why this class's Clear does nothing.
    FContent = std::move(buffer);
}

qint64 TPSTMemoryAttachItem::Size()
{
    return FContent->size();
}

}  // namespace engine
