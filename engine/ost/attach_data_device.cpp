/*
 * Serves an attachment's bytes straight from libpff as a random-access, read-only device. Reads
 * continue from the library's own position, which FAt mirrors, so seek has to move the base
 * device, the library and FAt together.
 */
#include "engine/ost/attach_data_device.h"

#include "engine/ost/pff_handles.h"

#include <algorithm>

namespace engine {

TPffAttachmentDevice::TPffAttachmentDevice(libpff_item_t* attachment, qint64 size, const QString& name)
    : FAttachment(attachment), FSize(size), FName(name)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool TPffAttachmentDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > FSize || !QIODevice::seek(pos))
        return false;
    ErrorSlot error;
    if (libpff_attachment_data_seek_offset(FAttachment, pos, SEEK_SET, error.out()) < 0) {
        setErrorString(QStringLiteral("Attachment %1 can not be read").arg(FName));
        return false;
    }
    FAt = pos;
    return true;
}

qint64 TPffAttachmentDevice::readData(char* data, qint64 maxSize)
{
    const qint64 want = std::min(maxSize, FSize - FAt);
    // At the end of the data this gives 0; past this point at least one byte is due, so a library
    // result of 0 is damage, not the end.
    if (want <= 0)
        return 0;
    ErrorSlot error;
    const ssize_t got = libpff_attachment_data_read_buffer(FAttachment, reinterpret_cast<uint8_t*>(data),
                                                           static_cast<size_t>(want), error.out());
    if (got <= 0 || got > want) {
        setErrorString(
            QStringLiteral("Attachment %1 is damaged: %2 of %3 bytes could be read").arg(FName).arg(FAt).arg(FSize));
        return -1;
    }
    FAt += got;
    return got;
}

}  // namespace engine
