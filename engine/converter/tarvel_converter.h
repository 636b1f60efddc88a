#pragma once
// One conversion run: the folders of the opened OST are recreated in the
// destination PST and every mail, contact and meeting handed to the writer,
// with progress per folder and per item and cancel from the handlers.
//
// The OST is opened and checked before the destination is created, so a file
// that cannot be read leaves no empty PST behind. An item that fails is
// logged and counted and the run goes on; each folder converted is logged.

#include "engine/converter/custom_converter.h"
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

    // writerFactory makes the writer of the destination (the program's
    // composition chooses TPSTImport). serverFactory makes the writer of the
    // import-server road, taken when this process cannot write the PST
    // (CO_E_WRONGOSFORAPP); without one that road fails with a clear error.
    TTarvelConverter(TTarvelProperties* Properties, TWriterFactory writerFactory, TWriterFactory serverFactory = {});
    ~TTarvelConverter() override;

    // True when the walk ran to its end; false when nothing could be opened,
    // MAPI is missing, or the run was cancelled.
    bool Execute() override;
    // Stops the run at the next event, also while the OST is being opened.
    void Cancel() override;

    TTarvelProperties& Properties() const { return *FTarvelProperties; }

    // Folder being converted (display path) and its item count.
    const QString& CurrentFolder() const { return FCurrentFolder; }
    int CurrentFolderMessageCount() const { return FCurrentFolderMessageCount; }
    // Items of the last run that could not be converted.
    int ItemErrors() const { return FItemErrors; }
    // Items of the last run written into the PST, and folders it left out
    // (each one the run named in its log).
    int ItemsConverted() const { return FItemsWritten; }
    int FoldersLeftOut() const { return FFoldersLeftOut; }
    bool Canceled() const { return FCancel; }

    TConvertProgressEvent OnProgress;       // once per folder, after it exists in the PST
    TNotifyEvent OnMapiError;               // the PST cannot be created: MAPI is missing
    TNotifyEvent OnOpenFile;                // the OST is open and the walk begins
    TFolderProgressEvent OnFolderProgress;  // before each item, counted from 1
    // A folder left out for what it holds, in words (leftOutText), as the log
    // has it too.
    std::function<void(TTarvelConverter&, const QString&)> OnFolderLeftOut;

private:
    bool openOST();
    // Logs an error that ends the run; the caller throws it.
    void logRunError(const QString& fileName, const QString& message);
    bool convertInProcess(IPSTWriter& writer);
    void ConvertTree();
    void ConvertSelected(TPSTFolder& folder, const QString& path);
    // Whether the walk of the folders goes on after a sub tree: it stops for
    // good once a folder's conversion was cancelled.
    enum class FolderWalk { GoOn, Stopped };
    FolderWalk ConvertSubFolders(TPSTFolder& folder, const rdo::Folder& parent, const QString& parentPath);
    // Names the sub folders the model leaves out by design: neither an error
    // nor a warning, and no change to what the run reports as converted.
    void reportLeftOut(TPSTFolder& folder, const QString& parentPath);
    std::optional<rdo::Folder> ConvertFolder(TPSTFolder& folder, const QString& path, const rdo::Folder& parent,
                                             bool oneLevel);
    void convertItem(TPSTFolder& folder, int index, const rdo::Folder& pstFolder);
    void CountFolders(TPSTFolder& folder);
    int percent() const;

    TTarvelProperties* FTarvelProperties;
    TWriterFactory FWriterFactory;
    TWriterFactory FServerFactory;
    IPSTWriter* FImport = nullptr;
    std::unique_ptr<TTarvelTask> FTask;
    int FAllFolders = 0;
    int FCurFolder = 0;
    QString FCurrentFolder;
    int FCurrentFolderMessageCount = 0;
    int FItemErrors = 0;
    int FItemsWritten = 0;  // items handed to the writer without failing
    int FFoldersLeftOut = 0;
    bool FCancel = false;
};

// The display text of a picked folder's path ("Store\Inbox\" -> "Store\Inbox").
QString FolderDisplayPath(const QString& folderPath);

// Registers the task for convert type 0 and this converter, writing through
// writerFactory (and serverFactory on the import-server road), as the
// program's converter class; called once at start-up. The converter class
// refuses options that are no TTarvelProperties (std::invalid_argument).
void RegisterTarvelConverter(TTarvelConverter::TWriterFactory writerFactory,
                             TTarvelConverter::TWriterFactory serverFactory = {});

}  // namespace engine
