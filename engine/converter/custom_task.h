#pragma once
// A conversion task: converts one source of the options' list at a time for
// the converter that owns it, checks and prepares the destination first, and
// asks its controller when a question comes up.

#include "engine/converter/task_controller.h"
#include "foundation/containers/custom_info.h"
#include "options/custom_properties.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class TCustomConverter;

enum class TTaskState { tsStartCombine, tsConvert, tsConvertCombine, tsEndCombine };

// Raised where a file operation around a conversion fails; the run stops
// after a message.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TCustomTask {
public:
    // Percent of the whole task; a set Cancel asks the run to stop.
    using TConvertProgressEvent = std::function<void(TCustomTask& Sender, int Percent, bool& Cancel)>;

    // Properties must outlive the task.
    explicit TCustomTask(options::TCustomProperties* Properties);
    virtual ~TCustomTask();
    TCustomTask(const TCustomTask&) = delete;
    TCustomTask& operator=(const TCustomTask&) = delete;

    virtual TConvertResult CheckDestination(QString& Dest, bool DeleteExisting);
    virtual QString GetSourcePath() const;
    virtual void CopyDateStamps(const QString& Source, const QString& Dest);
    virtual void SetController(ITaskController* Value) { FController = Value; }
    virtual void AfterFile() {}
    virtual void BeforeRun() {}
    virtual QString GetFile() const;
    virtual TConvertResult DoConvert(const QString& Source, const QString& Dest, foundation::PCustomInfo CustomInfo);
    virtual TConvertResult Convert(const QString& Source, const QString& Dest, foundation::PCustomInfo CustomInfo) = 0;
    virtual bool StartCombine(const QString& Dest);
    virtual TConvertResult EndCombine(const QString& Dest);
    virtual QString GetExceptionSource(const QString& SourceFile) const { return SourceFile; }

    // Without a controller the answer is crSkip.
    TConvertResult ShowMessage(const QString& Msg, TMsgDlgType MsgType);
    // A task dialog with OK and Cancel and the check box "Do not stop on
    // this error": crCancel when Cancel was pressed, else crSkip.
    TConvertResult ShowMessage(const QByteArray& ID, const QString& Msg, TMsgDlgType MsgType);
    // Percent of the current step, rescaled to the whole task.
    void DoProgress(int Percent, bool& Cancel);
    // FileName, or the first "name (n).ext" not yet among Destinations
    // (compared without regard to case).
    QString GetUniDestination(const QString& FileName) const;

    void SetFileIndex(int Idx);
    int FileIndex() const { return FFileIndex; }
    bool IsNeedCombine() const { return FCombining && !FCombineFiles.empty(); }
    void ClearCombineFiles();

    TCustomConverter* Converter() const { return FConverter; }
    void setConverter(TCustomConverter* converter) { FConverter = converter; }
    ITaskController* Controller() const { return FController; }
    options::TCustomProperties* Properties() const { return FProperties; }
    bool IsCanceled() const { return FCancel; }
    TTaskState State() const { return FState; }
    void setState(TTaskState state) { FState = state; }
    int ProgressStep() const { return FProgressStep; }
    void setProgressStep(int step) { FProgressStep = step; }
    const QString& Destination() const { return FDestination; }
    QStringList& Destinations() { return FDestinations; }
    const QStringList& Destinations() const { return FDestinations; }
    // Temporary files made for sources; deleted with the task.
    QStringList& Downloads() { return FDownloads; }

    TConvertProgressEvent OnProgress;
    int ProgressSteps = 1;
    // When combining: each temporary output with the source it came from.
    std::vector<std::pair<QString, QString>> FCombineFiles;
    QString LastError;

protected:
    bool combining() const;

    QStringList FDownloads;
    ITaskController* FController = nullptr;
    int FProgressStep = 1;
    TTaskState FState = TTaskState::tsConvert;
    QStringList FDestinations;
    QString FDestination;
    TCustomConverter* FConverter = nullptr;
    options::TCustomProperties* FProperties;
    bool FCancel = false;
    int FFileIndex = 0;
    bool FCombining = false;  // FCombineFiles is in use
};

}  // namespace engine
