#include "engine/ost/pst_file.h"

#include "engine/body/ansi_code_page.h"
#include "engine/body/charset_detect.h"
#include "engine/body/code_page.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/message_store.h"
#include "engine/ost/pff_error_text.h"
#include "engine/ost/pst_folder.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace engine {

namespace {

constexpr uint8_t kContentTypeOst = LIBPFF_FILE_CONTENT_TYPE_OST;
constexpr uint8_t kFileType32Bit = LIBPFF_FILE_TYPE_32BIT;

// How much of the tree the search for the store's code page reads: the
// default folders lie two levels below the root, and a few hundred items
// show what the store's items declare.
constexpr int kCodePageSearchDepth = 4;
constexpr int kCodePageItemsPerFolder = 32;
constexpr int kCodePageItems = 512;

// What the items of a store declare about their 8-bit strings, and the bytes
// of 8-bit names that declare nothing, for detection.
struct CodePageSurvey {
    std::map<int, int> declared;  // code page -> items that declare it
    int items = 0;
    QByteArray undeclaredText;

    void addText(libpff_item_t* item, std::uint32_t tag)
    {
        if (const std::optional<QByteArray> bytes = readEntryString8(item, 0, tag))
            if (std::any_of(bytes->begin(), bytes->end(), [](char c) { return (c & 0x80) != 0; }))
                undeclaredText += *bytes + '\n';
    }

    void survey(libpff_item_t* folder, int depth)
    {
        addText(folder, mapi::PidTagDisplayName.id);
        ErrorSlot error;
        int messages = 0;
        if (libpff_folder_get_number_of_sub_messages(folder, &messages, error.out()) != 1)
            messages = 0;
        for (int i = 0; i < std::min(messages, kCodePageItemsPerFolder) && items < kCodePageItems; ++i) {
            libpff_item_t* message = nullptr;
            if (libpff_folder_get_sub_message(folder, i, &message, error.out()) != 1) {
                PffItemDeleter{}(message);
                continue;
            }
            PffItemPtr owned(message);
            ++items;
            if (const int codePage = declaredCodePage(owned.get()))
                ++declared[codePage];
            else
                addText(owned.get(), mapi::PidTagSubject.id);
        }
        int folders = 0;
        if (depth >= kCodePageSearchDepth ||
            libpff_folder_get_number_of_sub_folders(folder, &folders, error.out()) != 1)
            return;
        for (int i = 0; i < folders && items < kCodePageItems; ++i) {
            libpff_item_t* sub = nullptr;
            if (libpff_folder_get_sub_folder(folder, i, &sub, error.out()) != 1) {
                PffItemDeleter{}(sub);
                continue;
            }
            PffItemPtr owned(sub);
            survey(owned.get(), depth + 1);
        }
    }

    // The code page most items declare; else what ICU finds in the names;
    // 0 when neither tells.
    int codePage() const
    {
        const auto most = std::max_element(declared.begin(), declared.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most != declared.end())
            return most->first;
        if (undeclaredText.isEmpty())
            return 0;
        // A guess that cannot read every name is no guess.
        const std::optional<int> detected = body::detectCodePage(undeclaredText);
        const int codePage = detected ? body::ansiCodePageOfFamily(static_cast<std::uint32_t>(*detected)) : 0;
        const auto decoder = body::CharsetDecoder::forCodePage(codePage);
        return decoder && decoder->decodeStrict(undeclaredText) ? codePage : 0;
    }
};

// libpff builds its tree of the file's items while it opens it; the index
// keeps that linear in the items. The source reads the file in large pieces.
bool openIndexed(libpff_file_t* file, const char* path, WindowedFileOpen& source, ErrorSlot& error)
{
    const ItemTreeIndexScope index;
    return source.open(file, path, error.out()) == 1;
}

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
    FSource.reset();
}

void TPSTFile::open()
{
    ErrorSlot error;
    if (libpff_file_initialize(&FFile, error.out()) != 1) {
        FFile = nullptr;
        return;
    }
    errno = 0;
    const QByteArray path = sys::EncodeFileName(FFileName);
    FSource = std::make_unique<WindowedFileOpen>();
    if (!openIndexed(FFile, path.constData(), *FSource, error)) {
        const int systemError = errno;
        QString text = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : QString();
        if (text.isEmpty()) {
            text = QStringLiteral("Not a readable Outlook data file");
            if (const QString why = libraryErrorText(error.get()); !why.isEmpty())
                text += QLatin1String(" (") + why + QLatin1Char(')');
        }
        libpff_file_free(&FFile, nullptr);
        FFile = nullptr;
        FSource.reset();
        FRoot = std::make_unique<TPSTErrorRootFolder>(FFileName, text);
        return;
    }
    uint8_t contentType = 0;
    FIsOST = libpff_file_get_content_type(FFile, &contentType, error.out()) == 1 && contentType == kContentTypeOst;
    uint8_t fileType = 0;
    FIsUnicode = libpff_file_get_type(FFile, &fileType, error.out()) == 1 && fileType > kFileType32Bit;
    // 8-bit strings of an ANSI file are in the code page of the machine that
    // wrote it; Linux has no such system code page, so the file's own
    // declaration decides, before the first name is read. Without one (or
    // with one libpff cannot decode) the library's Windows-1252 stays. The
    // store's values were read in that one: they are read again.
    if (!FIsUnicode)
        if (const int codePage = storeCodePage(); codePage > 0 && setCodepage(codePage))
            FStore.reset();
    FRoot = GetStore()->Root();
    checkLength();
}

int TPSTFile::storeCodePage()
{
    // The store's own declaration, else the code page most of its items
    // declare: items that declare one are read in theirs, and this one serves
    // the names of folders and of items that declare none.
    if (TPSTMessageStore* store = GetStore()) {
        for (const std::uint32_t tag : {mapi::PidTagMessageCodepage.id, mapi::PidTagCodePageId.id})
            if (const auto codePage = readEntry32(store->item(), 0, tag); codePage && *codePage > 0)
                return static_cast<int>(*codePage);
        if (const auto locale = readEntry32(store->item(), 0, body::kMessageLocaleIdTag))
            if (const int codePage = body::ansiCodePageOfLocale(*locale))
                return codePage;
    }
    ErrorSlot error;
    libpff_item_t* root = nullptr;
    if (libpff_file_get_root_folder(FFile, &root, error.out()) != 1) {
        PffItemDeleter{}(root);
        return 0;
    }
    PffItemPtr owned(root);
    CodePageSurvey survey;
    survey.survey(owned.get(), 0);
    return survey.codePage();
}

void TPSTFile::checkLength()
{
    // libpff reads a file cut short without complaint until it meets a missing
    // page; the header's end-of-file offset tells us beforehand.
    ErrorSlot error;
    size64_t declared = 0;
    const qint64 actual = sys::fileSizeOf(FFileName);
    if (libpff_file_get_size(FFile, &declared, error.out()) != 1 || actual < 0 ||
        declared <= static_cast<size64_t>(actual))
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
