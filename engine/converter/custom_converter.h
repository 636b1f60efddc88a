#pragma once
// The generic conversion run: a converter walks the source list of an
// options object and hands each source to a task that converts one file,
// with progress, cancel, a log line per source, the destination rules and
// the handling of processed sources; combined runs join the per-source
// outputs at the end. Converters of a kind derive from it and may replace
// Execute with a walk of their own.

#include "engine/converter/converter_manager.h"
#include "engine/converter/custom_task.h"
#include "engine/converter/progress_properties.h"
#include "engine/converter/task_controller.h"
#include "options/custom_properties.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class TConvertedFiles;

class TCustomConverter {
public:
    using TConverterProgressEvent = std::function<void(TCustomConverter& Sender, int Index, int Count, bool& Cancel)>;
    using TConverterCompleteEvent = std::function<void(TCustomConverter& Sender, const QString& FileName)>;
    using TNotifiers = std::vector<std::unique_ptr<TConverterNotify>>;

    // Properties must outlive the converter. With LogConvertType a run logs
    // the convert type it converts to first (a command-line run does).
    explicit TCustomConverter(options::TCustomProperties* Properties, bool LogConvertType = false);
    virtual ~TCustomConverter();
    TCustomConverter(const TCustomConverter&) = delete;
    TCustomConverter& operator=(const TCustomConverter&) = delete;

    virtual QString GetDestination(int Index);
    virtual TConvertResult ConvertFile(TCustomTask& Task, int Index);
    virtual TCustomTaskClass GetTask() const;
    virtual void AfterCreateTask(TCustomTask&) {}
    virtual void LimitReached() {}
    virtual void BeforeExecute() {}
    virtual void DoProgress(int Index, bool& Cancel);
    virtual QString GetBasePath() const;
    // One run; true when the last source processed was converted.
    virtual bool Execute();
    virtual void DoComplete(TCustomTask& Task, const QString& Destination);
    virtual void DoNotify(TCustomTask& Task, const QString& SourceFile, TConvertResult Res);
    virtual void Cancel() {}

    options::TCustomProperties* Properties() const { return FProperties; }
    ITaskController* Controller() const { return FController; }
    void setController(ITaskController* controller) { FController = controller; }
    int ConvertedCount() const { return FConvertedCount; }
    const QString& CombineDestination() const { return FCombineDestination; }
    // The progress caption and style of the convert type.
    TProgressProperties& Progress() { return FProgress; }
    // Every output of the last run, kept only when the outputs are packed.
    const std::optional<QStringList>& Destinations() const { return FDestinations; }

    TConverterProgressEvent OnProgress;
    TConverterCompleteEvent OnComplete;
    int StartIdx = 0;

protected:
    // Logs, once, the notes the making of the source list left on it (an
    // archive's links passed over), where the run's own lines go.
    void LogSourceNotes();

    TProgressProperties FProgress;
    ITaskController* FController = nullptr;
    int FConvertedCount = 0;
    std::optional<QStringList> FDestinations;
    QString FCombineDestination;
    options::TCustomProperties* FProperties;
    std::shared_ptr<TNotifiers> FCurrentNotifiers;

private:
    bool runSources(TCustomTask& task, TConvertedFiles& processed, TConvertResult& last);
    void afterSource(TCustomTask& task, TConvertedFiles& processed, int index, const QString& path,
                     TConvertResult result);
    void endCombine(TCustomTask& task, TConvertResult& last);

    bool FLogConvertType;
    bool FInstalledLogForwarder = false;
    options::TCustomProperties::TLogEvent FPreviousOnLog;
};

}  // namespace engine
