#pragma once
// One open OST (or PST) file: the library handle, the message store and the
// root of the folder tree. Opening never throws: a file that cannot be opened
// gets a TPSTErrorRootFolder as root, a file without a usable root none.
//
// Thread use: the file may be opened on a worker thread and then handed to
// one other thread. The few calls that may run while another thread reads
// (item counts, item creation, attachment lists, a mail's fields) hold the
// file's re-entrant lock.

#include "engine/ost/mail_body.h"

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/windowed_file_io.h"

#include <QRecursiveMutex>
#include <QString>

#include <memory>

namespace engine {

class TPSTMessageStore;
class TPSTRootFolder;

class TPSTFile {
public:
    explicit TPSTFile(const QString& fileName);
    ~TPSTFile();
    TPSTFile(const TPSTFile&) = delete;
    TPSTFile& operator=(const TPSTFile&) = delete;

    // The folder tree's root; an error root when the file could not be opened,
    // null when the library could not be set up or no root was found.
    TPSTRootFolder* Root() const { return FRoot.get(); }
    TPSTMessageStore* Store() { return GetStore(); }
    TPSTMessageStore* GetStore();
    libpff_file_t* Handle() const { return FFile; }
    bool IsOST() const { return FIsOST; }
    bool IsUnicode() const { return FIsUnicode; }
    const QString& FileName() const { return FFileName; }
    const QString& Caption() const { return FCaption; }
    void setCaption(const QString& caption) { FCaption = caption; }
    int Codepage() const;
    bool setCodepage(int codepage);

    // The file name without folder and extension.
    QString FileCaption() const;
    // Loads the sub folders of every folder, depth first.
    void ExpandAll();

    QRecursiveMutex& lock() { return FLock; }

    // Damage found while opening that left the tree readable (a file cut
    // short); empty for a sound file.
    const QString& warning() const { return m_warning; }

    // Body decoding for the mails of this file (see mail_body.h); may be null.
    void setBodyDecoder(std::shared_ptr<IMailBodyDecoder> decoder) { m_bodyDecoder = std::move(decoder); }
    IMailBodyDecoder* bodyDecoder() const { return m_bodyDecoder.get(); }

private:
    void open();
    // The 8-bit code page an ANSI file declares; 0 when it declares none.
    int storeCodePage();
    void checkLength();

    libpff_file_t* FFile = nullptr;
    // How libpff reads the file; outlives the file handle's close.
    std::unique_ptr<WindowedFileOpen> FSource;
    std::unique_ptr<TPSTMessageStore> FStore;
    std::unique_ptr<TPSTRootFolder> FRoot;
    QString FFileName;
    QString FCaption;
    bool FIsOST = false;
    bool FIsUnicode = false;
    QString m_warning;
    QRecursiveMutex FLock;
    std::shared_ptr<IMailBodyDecoder> m_bodyDecoder;
};

}  // namespace engine
