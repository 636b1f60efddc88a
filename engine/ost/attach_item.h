#pragma once
// One attachment of a message: its names, content type and content. An
// attachment that is itself a message carries it as a mail item (AsMailItem)
// and has no data of its own; the converter writes that mail as an embedded
// message.

#include "engine/ost/pst_item.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace engine {

class TPSTAttachMailItem;
class TItemHost;

class TPSTAttachItem : public TPSTItem {
public:
    // Takes the library attachment (may be null); borrows the lock provider.
    TPSTAttachItem(TItemHost* lockProvider, PffItemPtr attachment);
    ~TPSTAttachItem() override;

    virtual QString FileName() const;
    // The content, positioned at 0, owned by the attachment: read from the
    // library as it is asked for. Throws EPSTError when the library cannot
    // find the data or the file does not hold it; a read that breaks off
    // part way gives -1.
    virtual QIODevice& Content();
    virtual QString ContentID() const;
    virtual QString ContentType() const;
    virtual QString ContentLocation() const;
    virtual qint64 Size();
    virtual void Clear();
    // Bytes of data the library reports for the attachment (0 for messages).
    virtual qint64 dataSize();

    // The whole content in memory (for small parts only: containers to
    // expand, photos). Throws EPSTError when it cannot all be read.
    QByteArray Bytes();

    // The contact's picture: PidTagAttachmentContactPhoto set, or (from
    // writers that do not set it) the name Outlook gives the picture.
    bool IsContactPhoto() const;
    bool IsMime() const;
    bool IsTNef() const;
    TPSTAttachMailItem* AsMailItem() const { return FMail.get(); }
    bool isEmbeddedMessage() const { return FMail != nullptr; }
    // Whether libpff could read the attachment's own properties (an
    // expanded part's are in memory).
    bool propertiesReadable() const;

    int index() const { return FIndex; }
    void setIndex(int index) { FIndex = index; }
    // The code page of the message it is attached to: its 8-bit names are
    // read in it, as an attachment declares no code page of its own.
    void setOwnerCodePage(int codePage) { FOwnerCodePage = codePage; }

protected:
    // For expanded parts: no library item, content held in memory.
    TPSTAttachItem();

    std::unique_ptr<QIODevice> FContent;
    int FIndex = 0;

private:
    TItemHost* FLockProvider = nullptr;
    int FOwnerCodePage = 0;
    std::unique_ptr<TPSTAttachMailItem> FMail;
};

// A part of an expanded container (MIME or TNEF), held in memory.
class TPSTMemoryAttachItem : public TPSTAttachItem {
public:
    TPSTMemoryAttachItem(const QString& fileName, const QString& contentId, const QString& contentType,
                         const QByteArray& data);
    QString FileName() const override { return FFileName; }
    QString ContentID() const override { return FContentID; }
    QString ContentType() const override { return FContentType; }
    QString ContentLocation() const override { return {}; }
    qint64 Size() override;
    void Clear() override {}
    qint64 dataSize() override { return Size(); }

private:
    QString FFileName;
    QString FContentID;
    QString FContentType;
};

// A part of a MIME container (".mime", ".p7m").
class TPSTMimeAttachItem : public TPSTMemoryAttachItem {
public:
    using TPSTMemoryAttachItem::TPSTMemoryAttachItem;
};

// An attachment carried by a TNEF container (winmail.dat).
class TPSTWinMailAttachItem : public TPSTMemoryAttachItem {
public:
    TPSTWinMailAttachItem(const QString& fileName, const QString& contentId, const QByteArray& data)
        : TPSTMemoryAttachItem(fileName, contentId, QString(), data)
    {
    }
};

}  // namespace engine
