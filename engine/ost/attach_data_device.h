#pragma once
// An attachment's data read from the library as it is asked for, so that
// the writer takes it block by block: no copy of it, in memory or on disk.

#include "engine/ost/libpff_api.h"

#include <QIODevice>
#include <QString>

namespace engine {

class TPffAttachmentDevice final : public QIODevice {
public:
    // Borrows the library attachment, which holds `size` bytes of data;
    // opened for reading at its start. `name` is for error texts.
    TPffAttachmentDevice(libpff_item_t* attachment, qint64 size, const QString& name);

    bool isSequential() const override { return false; }
    qint64 size() const override { return FSize; }
    bool seek(qint64 pos) override;

protected:
    // A read the library fails gives -1, the error text saying how much of
    // the data could be read.
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    libpff_item_t* FAttachment;
    qint64 FSize;
    QString FName;
    qint64 FAt = 0;  // where the library's read position is
};

}  // namespace engine
