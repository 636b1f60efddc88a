#pragma once
// The program-wide registries of the conversion framework: task classes by
// convert-type number, combine functions by convert-type text, observers of
// conversion results, and the converter class the command line creates.

#include "engine/converter/task_controller.h"
#include "options/custom_properties.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace engine {

class TCustomConverter;
class TCustomTask;

using TCustomTaskClass = std::function<std::unique_ptr<TCustomTask>(options::TCustomProperties*)>;
// Joins the per-source outputs of a combined run into Dest.
using TCombineFunction = std::function<TConvertResult(TCustomTask& Task, const QString& Dest)>;
using TByteSet = std::set<std::uint8_t>;

// Follows the results of conversions and the log lines of their options.
class TConverterNotify {
public:
    virtual ~TConverterNotify() = default;
    virtual void ConvertComplete(TCustomConverter& Converter, TCustomTask& Task, const QString& SourceFile,
                                 TConvertResult Res) = 0;
    virtual void LogMessage(options::TCustomProperties& Sender, options::TLogInfo Info, const QString& FileName,
                            const QString& Msg) = 0;
};
using TConverterNotifyClass = std::function<std::unique_ptr<TConverterNotify>()>;

class TConverterManager {
public:
    // Throws std::invalid_argument when Index is taken.
    void SetTask(int Index, TCustomTaskClass Value);
    // SetTask (Origin + i) for every member i, in increasing order.
    void RegisterTask(const TByteSet& IndexSet, int Origin, const TCustomTaskClass& TaskClass);
    void RegisterTask(const TByteSet& IndexSet, const TCustomTaskClass& TaskClass)
    {
        RegisterTask(IndexSet, 0, TaskClass);
    }
    // Every member i gets TaskClass, replacing what was registered there.
    void RegisterTaskForce(const TByteSet& IndexSet, const TCustomTaskClass& TaskClass);
    // An empty function when nothing is registered for Index.
    TCustomTaskClass GetTask(int Index) const;
    // Throws std::invalid_argument when ConvertType has one already.
    void RegisterCombine(const QString& ConvertType, TCombineFunction Combine);
    // An empty function when none is registered.
    TCombineFunction GetCombine(const QString& ConvertType) const;
    // Empties the task classes.
    void Clear() { FTasks.clear(); }

private:
    std::map<int, TCustomTaskClass> FTasks;
    std::map<QString, TCombineFunction> FCombine;
};

TConverterManager& ConverterManager();

// The observer classes; every top-level run with an index file makes one of each.
void RegisterNotify(TConverterNotifyClass Notify);
const std::vector<TConverterNotifyClass>& NotifyClasses();
void ClearNotifyClasses();

// The converter the command-line run creates, given the options.
using TConverterClass = std::function<std::unique_ptr<TCustomConverter>(options::TCustomProperties*)>;
TConverterClass& ConverterClass();

}  // namespace engine
