#include "engine/converter/tarvel_converter.h"

#include "engine/converter/tarvel_task.h"
#include "engine/options/folder_path.h"
#include "engine/options/tarvel_properties.h"
#include "engine/ost/contact_item.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/message_store.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/writer/writer_lost.h"
#include "foundation/files/file_system.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/rdo/ole_error.h"

#include <stdexcept>

namespace engine {

using options::TLogInfo;

namespace {

const QString kMailFolderClass = QStringLiteral("IPF.Note");
const QString kContactFolderClass = QStringLiteral("IPF.Contact");
const QString kCalendarFolderClass = QStringLiteral("IPF.Appointment");

QString containerClassOf(const TPSTFolder& folder)
{
    if (dynamic_cast<const TPSTContactFolder*>(&folder))
        return kContactFolderClass;
    if (dynamic_cast<const TPSTAppointmentFolder*>(&folder))
        return kCalendarFolderClass;
    return kMailFolderClass;
}

// A failed write leaves the store unable to take more: the run ends there,
// where a bad item is only skipped.
bool isStoreWriteError(const std::exception& e)
{
    const auto* ole = dynamic_cast<const EOleSysError*>(&e);
    return ole && ole->ErrorCode() == rdo::MAPI_E_DISK_ERROR;
}

// Empties the folder's cached items however the folder's conversion ends.
class ClearItemsOnExit {
public:
    explicit ClearItemsOnExit(TPSTFolder& folder) : m_folder(folder) {}
    ~ClearItemsOnExit() { m_folder.ClearItems(true); }
    ClearItemsOnExit(const ClearItemsOnExit&) = delete;
    ClearItemsOnExit& operator=(const ClearItemsOnExit&) = delete;

private:
    TPSTFolder& m_folder;
};

// How a log line names an item: its subject, a contact's display name.
QString itemName(TPSTDetailItem& item)
{
    if (auto* mail = dynamic_cast<TPSTMailItem*>(&item))
        return mail->Subject();
    return ReadEntryUTF16(item.records(), 0, mapi::PidTagDisplayName.id);
}

// A folder path less the "\\" it may begin and end with: "" for the top.
QString withoutOuterDelimiters(const QString& folderPath)
{
    QString result = folderPath;
    if (result.startsWith(QLatin1Char('\\')))
        result.remove(0, 1);
    if (result.endsWith(QLatin1Char('\\')))
        result.chop(1);
    return result;
}

// The destination folder for a source folder: its wastebasket goes into the
// destination's own, by role, not by a name that differs from one language
// to another; a picked folder's path (oneLevel false) names every level
// from the top, and only the store's wastebasket right below the top is
// picked by role.
rdo::Folder addFolderFor(IPSTWriter& writer, const TPSTFolder& folder, const QString& path, const rdo::Folder& parent,
                         bool oneLevel)
{
    const QString folderClass = containerClassOf(folder);
    const QString level = oneLevel ? path : withoutOuterDelimiters(path);
    if (folder.Kind() == TPSTFolderKind::fkTrash && (oneLevel || (!level.isEmpty() && !level.contains('\\'))))
        return writer.AddRoleFolder(rdo::FolderRole::Wastebasket, parent, level, folderClass);
    return oneLevel ? writer.AddFolderLevel(parent, path, folderClass) : writer.AddFolder(parent, path, folderClass);
}

}  // namespace

QString FolderDisplayPath(const QString& folderPath)
{
    const QString result = withoutOuterDelimiters(folderPath);
    return result.isEmpty() ? QStringLiteral("Outlook") : result;
}

TTarvelConverter::TTarvelConverter(TTarvelProperties* Properties, TWriterFactory writerFactory,
                                   TWriterFactory serverFactory)
    : TCustomConverter(Properties), FTarvelProperties(Properties), FWriterFactory(std::move(writerFactory)),
      FServerFactory(std::move(serverFactory))
{
}

TTarvelConverter::~TTarvelConverter() = default;

void TTarvelConverter::Cancel()
{
    FCancel = true;
    Properties().CancelLoadOST();
}

bool TTarvelConverter::openOST()
{
    TTarvelProperties& properties = Properties();
    if (!properties.IsOSTLoaded()) {
        if (properties.OSTFileName().isEmpty())
            return false;
        if (!properties.WaitForOST())
            return false;
    }
    if (FCancel)
        return false;
    TPSTFile* ost = properties.OST();
    TPSTRootFolder* root = ost ? ost->Root() : nullptr;
    if (!root) {
        properties.AddLog(TLogInfo::liError, properties.OSTFileName(), QStringLiteral("The file holds no folders"));
        return false;
    }
    if (auto* error = dynamic_cast<TPSTErrorRootFolder*>(root)) {
        properties.AddLog(TLogInfo::liError, properties.OSTFileName(), error->Error());
        return false;
    }
    // What the file lost (cut short) is missing from the result too.
    if (!ost->warning().isEmpty())
        properties.AddLog(TLogInfo::liWarning, properties.OSTFileName(), ost->warning());
    return true;
}

void TTarvelConverter::logRunError(const QString& fileName, const QString& message)
{
    // The converter logs its own failures; the caller of Execute reports the
    // exception without logging it again.
    Properties().AddLog(TLogInfo::liError, fileName, message);
}

bool TTarvelConverter::Execute()
{
    TTarvelProperties& properties = Properties();
    if (properties.IsOSTLoaded() && (!properties.OST() || !properties.OST()->Root()))
        return false;
    FCancel = false;
    FItemErrors = 0;
    FItemsWritten = 0;
    FFoldersLeftOut = 0;
    FConvertedCount = 0;
    LogSourceNotes();

    if (!openOST())
        return false;

    if (!FWriterFactory)
        throw std::logic_error("the converter was given no PST writer");
    const QString destination = properties.Destination();
    // Appending a store to itself reads folders while they grow.
    if (foundation::IsSameFile(properties.OSTFileName(), destination)) {
        const QString message = QStringLiteral("The source and the destination are the same file");
        logRunError(destination, message);
        throw std::runtime_error(message.toStdString());
    }
    std::unique_ptr<IPSTWriter> writer;
    try {
        writer = FWriterFactory(destination);
    } catch (const EOleSysError& e) {
        const std::uint32_t code = e.ErrorCode();
        if ((code == rdo::MAPI_E_NOT_FOUND || code == rdo::E_FILE_NOT_FOUND) && OnMapiError) {
            OnMapiError(*this);
            return false;
        }
        if (code != rdo::CO_E_WRONGOSFORAPP) {
            logRunError(destination, QString::fromStdString(e.what()));
            throw;
        }
        // The same walk goes to the import server, which writes in its own
        // process.
        if (!FServerFactory)
            throw std::runtime_error(
                "The PST cannot be written in this process and the import server is not available");
        writer = FServerFactory(destination);
    }
    // A new store takes the source store's name where it has one.
    if (TPSTMessageStore* store = properties.OST()->Store())
        writer->NameNewStore(store->DisplayName());
    if (writer->PasswordProtected())
        properties.AddLog(TLogInfo::liWarning, destination,
                          QStringLiteral("The file is password-protected: Outlook asks for its password as before"));
    try {
        return convertInProcess(*writer);
    } catch (const std::exception& e) {
        if (isStoreWriteError(e))
            logRunError(destination, QString::fromStdString(e.what()));
        throw;
    }
}

bool TTarvelConverter::convertInProcess(IPSTWriter& writer)
{
    FImport = &writer;
    FTask = std::make_unique<TTarvelTask>(FProperties);
    FTask->setConverter(this);
    FTask->setWriter(&writer);
    struct Release {
        TTarvelConverter& c;
        ~Release()
        {
            c.FTask.reset();
            c.FImport = nullptr;
        }
    } release{*this};

    TTarvelProperties& properties = Properties();
    if (OnOpenFile)
        OnOpenFile(*this);

    foundation::TFileList& list = properties.List();
    if (list.Count() == 0) {
        ConvertTree();
    } else {
        FAllFolders = list.Count();
        FCurFolder = 0;
        for (int i = 0; i < list.Count() && !FCancel; ++i) {
            ++FCurFolder;
            auto* path = static_cast<TFolderPath*>(list.GetInfo(i, kFolderPathInfo));
            auto* folder = static_cast<TPSTFolder*>(list.GetInfo(i, kPSTFolderInfo));
            const QString pathText = path ? path->Path : QString();
            FCurrentFolder = FolderDisplayPath(pathText);
            if (!folder) {
                ++FItemErrors;
                properties.AddLog(TLogInfo::liError, FCurrentFolder,
                                  QStringLiteral("The folder is not in the opened file"));
                continue;
            }
            ConvertSelected(*folder, pathText);
        }
    }
    if (FConvertedCount == 0 && FItemsWritten == 0) {
        // A PST this run made and put nothing into would look converted.
        if (writer.Discard())
            properties.AddLog(TLogInfo::liWarning, properties.Destination(),
                              QStringLiteral("Nothing was converted: the PST made for this run is removed"));
    } else {
        writer.Close();
    }
    return !FCancel;
}

void TTarvelConverter::ConvertTree()
{
    FAllFolders = 0;
    FCurFolder = 0;
    TPSTFolder& root = *Properties().OST()->Root();
    CountFolders(root);
    // Items kept in the top of the store itself, outside every folder, go to
    // the top of the PST; the walk of the folders would leave them behind.
    if (root.ItemCount() > 0 || !root.messagesError().isEmpty()) {
        FCurrentFolder = root.Name();
        if (!ConvertFolder(root, QString(), FImport->GetRoot(), false))
            return;
    }
    ConvertSubFolders(root, FImport->GetRoot(), QString());
}

void TTarvelConverter::CountFolders(TPSTFolder& folder)
{
    const int count = folder.FolderCount();
    FAllFolders += count;
    for (int i = 0; i < count; ++i) {
        if (TPSTFolder* sub = folder.GetFolder(i))
            CountFolders(*sub);
    }
}

void TTarvelConverter::ConvertSelected(TPSTFolder& folder, const QString& path)
{
    // A path picked in the folder tree begins with the store's own name: that
    // level is the PST's top, as on the command line, or every chosen folder
    // would land one level down, inside a folder called after the store.
    QString below = path;
    const int first = path.indexOf(QLatin1Char('\\'));
    if (first >= 0 && path.left(first) == Properties().OST()->Root()->Name())
        below = path.mid(first);
    if (!ConvertFolder(folder, below, FImport->GetRoot(), false))
        return;
    // The folders left out by design below a chosen one are named under it,
    // as a run over the whole store names them; the store's top has no name
    // of its own in the paths below it.
    const bool top = &folder == Properties().OST()->Root();
    reportLeftOut(folder, top ? QString() : withoutOuterDelimiters(below));
}

TTarvelConverter::FolderWalk TTarvelConverter::ConvertSubFolders(TPSTFolder& folder, const rdo::Folder& parent,
                                                                 const QString& parentPath)
{
    const int count = folder.FolderCount();
    reportLeftOut(folder, parentPath);
    if (!folder.subFoldersError().isEmpty()) {
        ++FItemErrors;
        Properties().AddLog(TLogInfo::liError, parentPath.isEmpty() ? folder.Name() : parentPath,
                            folder.subFoldersError());
    }
    for (int i = 0; i < count; ++i) {
        TPSTFolder* sub = folder.GetFolder(i);
        if (!sub)
            continue;
        ++FCurFolder;
        const QString name = sub->Name();
        FCurrentFolder = parentPath.isEmpty() ? name : parentPath + QLatin1Char('\\') + name;
        const QString path = FCurrentFolder;
        std::optional<rdo::Folder> created = ConvertFolder(*sub, name, parent, true);
        if (!created || ConvertSubFolders(*sub, *created, path) == FolderWalk::Stopped)
            return FolderWalk::Stopped;
    }
    return FolderWalk::GoOn;
}

void TTarvelConverter::reportLeftOut(TPSTFolder& folder, const QString& parentPath)
{
    for (const LeftOutFolder& left : folder.leftOutFolders()) {
        if (FCancel)
            return;
        const QString path = parentPath.isEmpty() ? left.name : parentPath + QLatin1Char('\\') + left.name;
        // The log names the folder beside the words, as it does converted ones.
        Properties().AddLog(TLogInfo::liMessage, path, leftOutWords(left));
        // The folders below it go with it, and its line names them.
        FFoldersLeftOut += 1 + static_cast<int>(left.subFolders.size());
        if (OnFolderLeftOut)
            OnFolderLeftOut(*this, leftOutText(path, left));
    }
}

int TTarvelConverter::percent() const
{
    if (FAllFolders <= 0)
        return 100;
    return (FCurFolder * 200 + FAllFolders) / (2 * FAllFolders);
}

std::optional<rdo::Folder> TTarvelConverter::ConvertFolder(TPSTFolder& folder, const QString& path,
                                                           const rdo::Folder& parent, bool oneLevel)
{
    ClearItemsOnExit clear(folder);
    // An OST folder's own name is one level whatever it holds ("", nothing);
    // a picked folder's path names every level from the root.
    const rdo::Folder pstFolder = addFolderFor(*FImport, folder, path, parent, oneLevel);
    const int count = folder.ItemCount();
    FCurrentFolderMessageCount = count;

    bool cancel = false;
    if (OnProgress)
        OnProgress(*this, percent(), cancel);
    if (cancel || FCancel) {
        FCancel = true;
        return std::nullopt;
    }

    const int errorsBefore = FItemErrors;
    const int writtenBefore = FItemsWritten;
    for (int i = 0; i < count; ++i) {
        if (OnFolderProgress)
            OnFolderProgress(*this, i + 1, cancel);
        if (cancel || FCancel) {
            FCancel = true;
            return std::nullopt;
        }
        convertItem(folder, i, pstFolder);
    }

    TTarvelProperties& properties = Properties();
    // Only what is in the file is reported as converted.
    FImport->Commit();
    properties.AddItemsConverted(FItemsWritten - writtenBefore);
    // A folder that could not be read whole is never reported converted,
    // however many of its items were.
    bool readWhole = true;
    for (const QString* damage : {&folder.damage(), &folder.messagesError()}) {
        if (damage->isEmpty())
            continue;
        ++FItemErrors;
        properties.AddLog(TLogInfo::liError, FCurrentFolder, *damage);
        readWhole = false;
    }
    if (!readWhole)
        return pstFolder;
    const int failed = FItemErrors - errorsBefore;
    if (failed == 0) {
        ++FConvertedCount;
        properties.AddLog(TLogInfo::liSuccess, FCurrentFolder,
                          QStringLiteral("%1 %2 converted")
                              .arg(count)
                              .arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items")));
    } else {
        properties.AddLog(TLogInfo::liWarning, FCurrentFolder,
                          QStringLiteral("%1 of %2 items could not be converted").arg(failed).arg(count));
    }
    return pstFolder;
}

void TTarvelConverter::convertItem(TPSTFolder& folder, int index, const rdo::Folder& pstFolder)
{
    auto fail = [&](const QString& message) {
        ++FItemErrors;
        Properties().AddLog(TLogInfo::liError, FCurrentFolder,
                            QStringLiteral("Item %1: %2").arg(index + 1).arg(message));
    };
    try {
        TPSTDetailItem* item = folder.GetItem(index);
        if (!item) {
            fail(folder.lastError().isEmpty() ? QStringLiteral("the item cannot be read") : folder.lastError());
            return;
        }
        struct FreeItem {
            TPSTFolder& f;
            int i;
            ~FreeItem() { f.freeItem(i); }
        } freeItem{folder, index};
        if (auto* meeting = dynamic_cast<TPSTMeetingItem*>(item);
            meeting && dynamic_cast<TPSTAppointmentFolder*>(&folder))
            FTask->ConvertAppointment(*meeting, pstFolder);
        else if (auto* mail = dynamic_cast<TPSTMailItem*>(item))
            FTask->ConvertMail(*mail, pstFolder);
        else if (auto* contact = dynamic_cast<TPSTContactItem*>(item))
            FTask->ConvertContact(*contact, pstFolder);
        ++FItemsWritten;
        const TPSTDetailItem::ListDamage& damage = item->listDamage();
        QStringList warnings = damage.warnings;
        warnings << FTask->Warnings();
        for (const QString& warning : warnings)
            Properties().AddLog(TLogInfo::liWarning, FCurrentFolder,
                                QStringLiteral("Item %1 (%2): %3").arg(index + 1).arg(itemName(*item), warning));
        // Written, but without what its source lost: not converted whole.
        for (const QString& lost : damage.errors)
            Properties().AddLog(TLogInfo::liError, FCurrentFolder,
                                QStringLiteral("Item %1 (%2): %3").arg(index + 1).arg(itemName(*item), lost));
        if (!damage.errors.isEmpty())
            ++FItemErrors;
    } catch (const EWriterLost&) {
        throw;
    } catch (const std::exception& e) {
        if (isStoreWriteError(e))
            throw;
        fail(QString::fromStdString(e.what()));
    }
}

}  // namespace engine
