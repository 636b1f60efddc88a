#pragma once
// One conversion run: the folders of the opened OST are recreated in the
// destination PST and every mail, contact and meeting handed to the writer,
// with progress per folder and per item and cancel from the handlers.
//
// The OST is opened and checked before the destination is created, so a file
// that cannot be read leaves no empty PST behind. An item that fails is
// logged and counted and the run goes on; each folder converted is logged.

#include "engine/converter/custom_converter.h"
#include "engine/converter/import_server_road.h"
#include "engine/writer/pst_import.h"

#include <functional>
#include <memory>
#include <optional>

namespace engine {

class TPSTFolder;
class TTarvelProperties;
class TTarvelTask;

class TTarvelConverter final : public TCustomConverter {
public:
    using TWriterFactory = std::function<std::unique_ptr<IPSTWriter>(const QString& destination)>;
    using TConvertProgressEvent = std::function<void(TTarvelConverter& Sender, int Percent, bool& Cancel)>;
    using TFolderProgressEvent = std::function<void(TTarvelConverter& Sender, int CurrentMessage, bool& Cancel)>;
    using TNotifyEvent = std::function<void(TTarvelConverter& Sender)>;

    // Properties must be a TTarvelProperties (Execute throws std::bad_cast
    // otherwise). Without a writer factory the program's default is used
    // (a TPSTImport on the destination, once RegisterTarvelConverter ran).
    explicit TTarvelConverter(TCustomProperties* Properties, TWriterFactory writerFactory = {},
                              TServerImportFactory serverFactory = {});
    ~TTarvelConverter() override;

    // True when the walk ran to its end; false when nothing could be opened,
    // MAPI is missing, or the run was cancelled.
    bool Execute() override;
    // Stops the run at the next event, also while the OST is being opened.
    void Cancel() override;

    TTarvelProperties& Properties() const;

    static TWriterFactory& DefaultWriterFactory();

    // Folder being converted (display path) and its item count.
    const QString& CurrentFolder() const { return FCurrentFolder; }
    int CurrentFolderMessageCount() const { return FCurrentFolderMessageCount; }
    // Items of the last run that could not be converted.
    int ItemErrors() const { return FItemErrors; }
    bool Canceled() const { return FCancel; }

    TConvertProgressEvent OnProgress;  // once per folder, after it exists in the PST
    TNotifyEvent OnMapiError;          // the PST cannot be created: MAPI is missing
    TNotifyEvent OnOpenFile;           // the OST is open and the walk begins
    TFolderProgressEvent OnFolderProgress;  // before each item, counted from 1

private:
    bool openOST();
    // Logs an error that ends the run; the caller throws it.
    void logRunError(const QString& fileName, const QString& message);
    bool convertInProcess(IPSTWriter& writer);
    bool ConvertByServer();
    void ConvertTree();
    void ConvertSelected(TPSTFolder& folder, const QString& path);
    bool ConvertSubFolders(TPSTFolder& folder, const rdo::Folder& parent, const QString& parentPath);
    std::optional<rdo::Folder> ConvertFolder(TPSTFolder& folder, const QString& path, const rdo::Folder& parent,
                                             bool oneLevel);
    void convertItem(TPSTFolder& folder, int index, const rdo::Folder& pstFolder);
    void CountFolders(TPSTFolder& folder);
    int percent() const;

    TWriterFactory FWriterFactory;
    TServerImportFactory FServerFactory;
    IPSTWriter* FImport = nullptr;
    std::unique_ptr<TTarvelTask> FTask;
    int FAllFolders = 0;
    int FCurFolder = 0;
    QString FCurrentFolder;
    int FCurrentFolderMessageCount = 0;
    int FItemErrors = 0;
    bool FCancel = false;
};

// The display text of a picked folder's path ("Store\Inbox\" -> "Store\Inbox").
QString FolderDisplayPath(const QString& folderPath);

// Registers the task for convert type 0, TPSTImport as the default writer
// and this converter as the program's converter class; called once at
// start-up.
void RegisterTarvelConverter();

}  // namespace engine
