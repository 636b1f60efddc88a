#include "engine/ost/pst_file.h"

#include "engine/ost/message_store.h"
#include "engine/ost/pff_error_text.h"
#include "engine/ost/pst_folder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

constexpr uint8_t kContentTypeOst = LIBPFF_FILE_CONTENT_TYPE_OST;
constexpr uint8_t kFileType32Bit = LIBPFF_FILE_TYPE_32BIT;

void expand(TPSTFolder& folder)
{
    folder.LoadFolders();
    for (int i = 0; i < folder.FolderCount(); ++i)
        expand(*folder.GetFolder(i));
}

}  // namespace

TPSTFile::TPSTFile(const QString& fileName) : FFileName(fileName)
{
    FCaption = FileCaption();
    open();
}

TPSTFile::~TPSTFile()
{
    // Every object of the tree holds library items of this file: free them
    // before the file handle.
    FRoot.reset();
    FStore.reset();
    if (FFile) {
        libpff_file_close(FFile, nullptr);
        libpff_file_free(&FFile, nullptr);
    }
}

void TPSTFile::open()
{
    ErrorSlot error;
    if (libpff_file_initialize(&FFile, error.out()) != 1) {
        FFile = nullptr;
        return;
    }
    libpff_error_t* openError = nullptr;
    errno = 0;
    const QByteArray path = QFile::encodeName(FFileName);
    if (libpff_file_open(FFile, path.constData(), LIBPFF_OPEN_READ, &openError) != 1) {
        const int systemError = errno;
        QString text = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : QString();
        if (text.isEmpty()) {
            text = QStringLiteral("Not a readable Outlook data file");
            if (const QString why = libraryErrorText(openError); !why.isEmpty())
                text += QLatin1String(" (") + why + QLatin1Char(')');
        }
        if (openError)
            libpff_error_free(&openError);
        libpff_file_free(&FFile, nullptr);
        FFile = nullptr;
        FRoot = std::make_unique<TPSTErrorRootFolder>(FFileName, text);
        return;
    }
    uint8_t contentType = 0;
    FIsOST = libpff_file_get_content_type(FFile, &contentType, error.out()) == 1 && contentType == kContentTypeOst;
    FRoot = GetStore()->Root();
    checkLength();
    uint8_t fileType = 0;
    FIsUnicode = libpff_file_get_type(FFile, &fileType, error.out()) == 1 && fileType > kFileType32Bit;
    // 8-bit strings of an ANSI file would be read in the system's ANSI code
    // page. Here that is UTF-8, which libpff cannot decode 8-bit strings with,
    // so ANSI files keep the library's default (Windows-1252).
}

void TPSTFile::checkLength()
{
    // libpff reads a file cut short without complaint until it meets a missing
    // page; the header's end-of-file offset tells us beforehand.
    ErrorSlot error;
    size64_t declared = 0;
    const qint64 actual = QFileInfo(FFileName).size();
    if (libpff_file_get_size(FFile, &declared, error.out()) != 1 || actual < 0
        || declared <= static_cast<size64_t>(actual))
        return;
    const QString damage = QStringLiteral("The file is damaged: it holds %1 of the %2 bytes its header gives")
                               .arg(actual)
                               .arg(static_cast<qulonglong>(declared));
    if (FRoot && (FRoot->FolderCount() > 0 || FRoot->ItemCount() > 0)) {
        m_warning = damage;
        return;
    }
    FRoot = std::make_unique<TPSTErrorRootFolder>(FFileName, damage);
}

QString TPSTFile::FileCaption() const
{
    return QFileInfo(FFileName).completeBaseName();
}

TPSTMessageStore* TPSTFile::GetStore()
{
    if (!FStore && FFile)
        FStore = std::make_unique<TPSTMessageStore>(*this);
    return FStore.get();
}

int TPSTFile::Codepage() const
{
    ErrorSlot error;
    int codepage = 0;
    if (!FFile || libpff_file_get_ascii_codepage(FFile, &codepage, error.out()) != 1)
        return 0;
    return codepage;
}

bool TPSTFile::setCodepage(int codepage)
{
    ErrorSlot error;
    return FFile && libpff_file_set_ascii_codepage(FFile, codepage, error.out()) == 1;
}

void TPSTFile::ExpandAll()
{
    if (FRoot)
        expand(*FRoot);
}

}  // namespace engine
