#pragma once
// The generic conversion framework: a converter runs one conversion of an
// options object and hands its items to a task; a program-wide manager maps
// convert-type numbers to task classes, and the converter class through which
// the command line creates its converter.

#include "engine/converter/task_controller.h"
#include "options/custom_properties.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace engine {

class TCustomConverter;

class TCustomTask {
public:
    explicit TCustomTask(TCustomProperties* Properties) : FProperties(Properties) {}
    virtual ~TCustomTask() = default;
    TCustomTask(const TCustomTask&) = delete;
    TCustomTask& operator=(const TCustomTask&) = delete;

    virtual TConvertResult Convert(const QString& Source, const QString& Dest) = 0;

    TCustomConverter* Converter() const { return FConverter; }
    void setConverter(TCustomConverter* converter) { FConverter = converter; }
    ITaskController* Controller() const { return FController; }
    virtual void SetController(ITaskController* Value) { FController = Value; }
    TCustomProperties* Properties() const { return FProperties; }
    bool IsCanceled() const { return FCancel; }

    // Without a controller the answer is crSkip.
    TConvertResult ShowMessage(const QString& Msg, TMsgDlgType MsgType);

    QString LastError;

protected:
    TCustomConverter* FConverter = nullptr;
    ITaskController* FController = nullptr;
    TCustomProperties* FProperties;
    bool FCancel = false;
};

using TCustomTaskClass = std::function<std::unique_ptr<TCustomTask>(TCustomProperties*)>;

class TCustomConverter {
public:
    explicit TCustomConverter(TCustomProperties* Properties) : FProperties(Properties) {}
    virtual ~TCustomConverter() = default;
    TCustomConverter(const TCustomConverter&) = delete;
    TCustomConverter& operator=(const TCustomConverter&) = delete;

    // One run; true when it converted what it was asked to.
    virtual bool Execute() = 0;
    virtual void Cancel() {}

    TCustomProperties* Properties() const { return FProperties; }
    ITaskController* Controller() const { return FController; }
    void setController(ITaskController* controller) { FController = controller; }
    int ConvertedCount() const { return FConvertedCount; }

protected:
    TCustomProperties* FProperties;
    ITaskController* FController = nullptr;
    int FConvertedCount = 0;
};

// Maps convert-type numbers to task classes.
class TConverterManager {
public:
    // Throws std::invalid_argument when Index is taken.
    void SetTask(int Index, TCustomTaskClass Value);
    // An empty function when nothing is registered for Index.
    TCustomTaskClass GetTask(int Index) const;
    void Clear() { FTasks.clear(); }

private:
    std::map<int, TCustomTaskClass> FTasks;
};

TConverterManager& ConverterManager();

// The converter the command-line run creates, given the options.
using TConverterClass = std::function<std::unique_ptr<TCustomConverter>(TCustomProperties*)>;
TConverterClass& ConverterClass();

}  // namespace engine
