/*
 * Drives one conversion run over the sources in the options. Execute looks up the task class,
 * creates the task, unpacks archives, and hands over to runSources, which calls ConvertFile and
 * then afterSource for each source. A combined run is framed by StartCombine and endCombine. The
 * variable last carries the outcome through these steps and decides whether delayed source files
 * are committed, outputs are packed and Execute returns true. Observers made in the constructor
 * hear of each result and log line.
 */
#include "engine/converter/custom_converter.h"

#include "engine/converter/converted_files.h"
#include "engine/converter/error_report.h"
#include "engine/converter/pack_files.h"
#include "engine/converter/run_support.h"
#include "engine/converter/unpack_archives.h"
#include "foundation/files/path_text.h"

#include <QDateTime>
#include <QMetaProperty>

namespace engine {

using options::TCustomProperties;
using options::TLogInfo;
using options::TLogMacro;

namespace {

// Raised by the debugging switch that checks the error report.
class EAccessViolation : public std::runtime_error {
public:
    EAccessViolation() : std::runtime_error("Debug AV") {}
};

int intProperty(const TCustomProperties& options, const char* name)
{
    // A missing or non-numeric property gives 0, which runSources takes as no limit.
    return options.property(name).toInt();
}

}  // namespace

TCustomConverter::TCustomConverter(TCustomProperties* Properties, bool LogConvertType)
    : FProperties(Properties), FLogConvertType(LogConvertType)
{
    if (!FProperties)
        return;
    if (FProperties->IndexFile() && FProperties->IndexFile()->IsIndex()) {
        FCurrentNotifiers = std::make_shared<TNotifiers>();
        for (const TConverterNotifyClass& make : NotifyClasses())
            if (auto notify = make())
                FCurrentNotifiers->push_back(std::move(notify));
        // The forwarder passes every line on to the handler that was there
        // before, which it puts back when the converter goes.
        FPreviousOnLog = FProperties->OnLog;
        // The handler is stored in the options, which may outlive this converter. A weak pointer
        // keeps it from holding the observers alive; once they are gone, lines go just to the
        // previous handler.
        std::weak_ptr<TNotifiers> notifiers = FCurrentNotifiers;
        FProperties->OnLog = [notifiers, previous = FPreviousOnLog](TCustomProperties& sender, TLogInfo info,
                                                                    const QString& fileName, const QString& msg) {
            if (const auto list = notifiers.lock())
                for (const auto& notify : *list)
                    notify->LogMessage(sender, info, fileName, msg);
            if (previous)
                previous(sender, info, fileName, msg);
        };
        FInstalledLogForwarder = true;
    }
    if (FProperties->property("PackAfterConvert").toBool())
        FDestinations.emplace();
    FCombineDestination = FProperties->Destination();
}

TCustomConverter::~TCustomConverter()
{
    // This puts back the handler saved at construction, whatever is installed now, so converters
    // that share one set of options must be destroyed in reverse order of creation.
    if (FInstalledLogForwarder && FProperties)
        FProperties->OnLog = FPreviousOnLog;
}

TCustomTaskClass TCustomConverter::GetTask() const
{
    int index = TCustomProperties::ConvertTypeOrigin();
    const QMetaObject* meta = FProperties->metaObject();
    const int property = meta->indexOfProperty("ConvertType");
    // Options without a ConvertType property are looked up under the origin number alone.
    if (property >= 0)
        index += meta->property(property).read(FProperties).toInt();
    return ConverterManager().GetTask(index);
}

QString TCustomConverter::GetDestination(int Index)
{
    return BuildDestination(*FProperties, Index, false);
}

QString TCustomConverter::GetBasePath() const
{
    return FProperties->List().BasePath();
}

void TCustomConverter::DoProgress(int Index, bool& Cancel)
{
    if (OnProgress)
        OnProgress(*this, Index, FProperties->List().Count(), Cancel);
}

void TCustomConverter::DoComplete(TCustomTask&, const QString& Destination)
{
    if (OnComplete)
        OnComplete(*this, Destination);
}

void TCustomConverter::DoNotify(TCustomTask& Task, const QString& SourceFile, TConvertResult Res)
{
    if (!FCurrentNotifiers)
        return;
    for (const auto& notify : *FCurrentNotifiers)
        notify->ConvertComplete(*this, Task, SourceFile, Res);
}

TConvertResult TCustomConverter::ConvertFile(TCustomTask& Task, int Index)
{
    foundation::TFileList& list = FProperties->List();
    QString dest = GetDestination(Index);
    const auto real = list.GetRealPath(Index);
    // The real path is used when the list has one for this entry; otherwise the listed path is the
    // source.
    const QString src = real ? real->FileName() : list.GetPath(Index);

    // A clash with the source ends in an error message or, when auto-rename is on, in a new output
    // name. The check comes before the task's state and the log macros are touched.
    const auto options = FProperties->PropertyOptions();
    // Paths compare with letter case here: the file system tells them apart.
    if (!options.testFlag(TCustomProperties::potCanConvertToItself) && dest == src) {
        if (!options.testFlag(TCustomProperties::potAutoRenameIfExists))
            return Task.ShowMessage(src + QStringLiteral("\r\n") + Translated("Can not convert file to itself"),
                                    TMsgDlgType::mtError);
        dest = GetAutoRenameName(dest);
    }

    // Remembered so that the code after DoConvert can tell whether the task recorded outputs
    // itself.
    const qsizetype outputs = Task.Destinations().size();
    Task.setProgressStep(1);
    Task.SetFileIndex(Index);
    const bool combining = FProperties->CombineFiles();
    Task.setState(combining ? TTaskState::tsConvertCombine : TTaskState::tsConvert);

    TLogMacro& macros = FProperties->LogMacro();
    macros.Add(QStringLiteral("convert date"), QDateTime::currentDateTime());
    // The list counts from 0 and the macro from 1, so the first source has file index 1.
    macros.Add(QStringLiteral("file index"), Index + 1);
    macros.Add(QStringLiteral("source"), src);
    macros.Add(QStringLiteral("destination"), dest);
    foundation::TXMLLog* xmlLog = FProperties->XMLLog();
    if (xmlLog)
        xmlLog->AddSource(src, foundation::ExtractFileExtLower(src));

    // Just the paths given to the task get the long-path prefix; logs and macros keep the plain
    // ones.
    const TConvertResult result = Task.DoConvert(foundation::AddLongPathPrefix(src),
                                                 foundation::AddLongPathPrefix(dest), list.GetCustomInfo(Index));

    // An unchanged count means the task added no output of its own, so its single destination is
    // recorded here. A task that did add some gets no result or destination written to the XML log
    // at this point.
    if (Task.Destinations().size() == outputs) {
        if (result == TConvertResult::crOK && !Task.Destinations().contains(Task.Destination()))
            Task.Destinations().append(Task.Destination());
        if (xmlLog) {
            // The cast carries the bare number across, so the two enums must keep matching values.
            xmlLog->SetConvertResult(static_cast<foundation::TLogConvertResult>(result), QString());
            if (!combining)
                xmlLog->AddDestination(Task.Destination());
        }
    }
    return result;
}

void TCustomConverter::afterSource(TCustomTask& task, TConvertedFiles& processed, int index, const QString& path,
                                   TConvertResult result)
{
    const auto options = FProperties->PropertyOptions();
    if (result == TConvertResult::crOK) {
        ++FConvertedCount;
        // A combined run reports success once, in endCombine, instead of for each source.
        if (!FProperties->CombineFiles())
            FProperties->AddLog(TLogInfo::liSuccess, path, Translated("operation completed successfully"));
        // The stamps are read from the source, so this must come before DoSuccess, which may move
        // the source away or trash it.
        if (task.Destinations().isEmpty())
            task.CopyDateStamps(path, task.Destination());
        else
            for (const QString& output : std::as_const(task.Destinations()))
                task.CopyDateStamps(path, output);
        if (options.testFlag(TCustomProperties::potFiles) && options.testFlag(TCustomProperties::potFileDestination))
            processed.DoSuccess(path);
        DoComplete(task, task.Destination());
        task.AfterFile();
    }
    if (result == TConvertResult::crCancel)
        return;
    if (options.testFlag(TCustomProperties::potClearInfoEveryFile))
        FProperties->List().ClearInfo(index);
    // The outputs are saved for packing before the task's list is cleared. The clearing keeps one
    // source's outputs from being recorded again with the next.
    if (FDestinations)
        FDestinations->append(task.Destinations());
    task.Destinations().clear();
    task.LastError.clear();
}

// Steps through the sources; false when an input/output failure stopped
// the run (it has been reported).
bool TCustomConverter::runSources(TCustomTask& task, TConvertedFiles& processed, TConvertResult& last)
{
    foundation::TFileList& list = FProperties->List();
    const int limit = intProperty(*FProperties, "LimitCount");
    // Count() is read anew on each round, so a list that changes during the run is followed.
    for (int i = StartIdx; i < list.Count(); ++i) {
        // The limit is a position in the list: with 3, indexes 0 to 2 are converted, and
        // LimitReached is called just when a source at index 3 exists.
        if (limit > 0 && i >= limit) {
            LimitReached();
            break;
        }
        QString path;
        try {
            path = list.GetPath(i);
            ErrorFiles() = path;
            // The flag starts from the task's own state, and the progress handler may change it
            // through the reference.
            bool cancel = task.IsCanceled();
            DoProgress(i, cancel);
            if (cancel) {
                // A run stopped before its last source did not succeed.
                last = TConvertResult::crCancel;
                FProperties->AddLog(TLogInfo::liWarning, path, Translated("operation cancelled"));
                break;
            }
            // Thrown outside the inner try, so it reaches ReportConversionError instead of being
            // logged as a skipped source.
            if (FProperties->property("DoAccessViolation").toBool())
                throw EAccessViolation();

            TConvertResult result;
            // An exception from the conversion itself costs one source: it is logged, counts as
            // crSkip, and the run goes on. One from the surrounding steps, such as a progress
            // handler or an observer, goes to the outer catch and either ends the run or is thrown
            // on.
            try {
                result = ConvertFile(task, i);
            } catch (const std::exception& e) {
                FProperties->AddLog(TLogInfo::liError, path, QString::fromUtf8(e.what()));
                result = TConvertResult::crSkip;
            }
            // This is the outcome of the latest source, not a summary: crSkip followed by crOK
            // leaves crOK.
            last = result;
            if (result != TConvertResult::crOK)
                processed.DoError(path);
            // Observers are told before the cancel test, so they also hear of a source that was
            // cancelled.
            DoNotify(task, path, result);
            // The task may be cancelled while a conversion still returns crOK. Leaving here skips
            // afterSource, so that source is neither moved nor deleted.
            if (result == TConvertResult::crCancel || task.IsCanceled()) {
                last = TConvertResult::crCancel;
                FProperties->AddLog(TLogInfo::liWarning, path, Translated("operation cancelled"));
                break;
            }
            afterSource(task, processed, i, path, result);
        } catch (const std::exception& e) {
            if (!ReportConversionError(task, path, e))
                throw;
            last = TConvertResult::crCancel;
            return false;
        }
    }
    return true;
}

void TCustomConverter::endCombine(TCustomTask& task, TConvertResult& last)
{
    task.setState(TTaskState::tsEndCombine);
    // Copied before EndCombine, so the output list, the completion call and the log lines below
    // use the same name.
    const QString destination = task.Destination();
    TConvertResult result;
    try {
        result = task.EndCombine(destination);
    } catch (const std::exception& e) {
        if (!ReportConversionError(task, destination, e))
            throw;
        last = TConvertResult::crCancel;
        return;
    }
    switch (result) {
    case TConvertResult::crOK:
        task.Destinations().append(destination);
        DoComplete(task, destination);
        FProperties->AddLog(TLogInfo::liSuccess, destination, Translated("combine complete"));
        break;
    case TConvertResult::crCancel:
        FProperties->AddLog(TLogInfo::liWarning, destination, Translated("combine canceled"));
        break;
    case TConvertResult::crSkip:
        FProperties->AddLog(TLogInfo::liWarning, destination, Translated("combine skipped"));
        break;
    case TConvertResult::crRetry:
        break;
    }
    // The result belongs to the whole set, so observers get the base path in place of a single
    // source.
    DoNotify(task, GetBasePath(), result);
    if (FDestinations)
        FDestinations->append(task.Destinations());
    last = result;
}

void TCustomConverter::LogSourceNotes()
{
    for (const foundation::TFileNote& note : FProperties->List().TakeNotes())
        FProperties->AddLog(TLogInfo::liMessage, note.fileName, note.text);
}

bool TCustomConverter::Execute()
{
    FProperties->Commit();
    FConvertedCount = 0;
    TConvertResult last = TConvertResult::crOK;

    const TCustomTaskClass taskClass = GetTask();
    if (!taskClass)
        return false;
    if (FLogConvertType)
        FProperties->AddLog(TLogInfo::liMessage, QStringLiteral("Properties"),
                            Translated("Convert to: ") + QString::fromUtf8(FProperties->GetConvertTypeCmd()));

    // Created before the task because its constructor makes the folders and clears those it cannot
    // make in the options.
    TConvertedFiles processed(*FProperties);
    const std::unique_ptr<TCustomTask> task = taskClass(FProperties);
    if (!task)
        return false;
    task->setConverter(this);
    AfterCreateTask(*task);
    task->SetController(FController);
    task->BeforeRun();
    BeforeExecute();
    // A second Execute on this object must not pack the outputs of the first.
    if (FDestinations)
        FDestinations->clear();

    const bool combining = FProperties->CombineFiles();
    if (combining) {
        task->setState(TTaskState::tsStartCombine);
        // A refusal here ends the run before any archive is unpacked or source converted.
        if (!task->StartCombine(FProperties->Destination())) {
            FProperties->AddLog(TLogInfo::liWarning, FProperties->Destination(), Translated("combine canceled"));
            return false;
        }
    }
    const bool unpacked = UnpackArchives(FProperties->List(), FController, QString());
    // The notes are logged before the result is tested, so they also appear when unpacking fails.
    LogSourceNotes();
    if (!unpacked)
        return false;

    foundation::TFileList& list = FProperties->List();
    if (list.Count() > 0) {
        // If the first output path is itself among the sources, that source moves to the front and
        // is handled before the others. For example, index 3 moves to 0, while 0 (already first)
        // and a negative index (not listed) need no move.
        const int own = list.IndexOF(GetDestination(0));
        if (own > 0)
            list.Move(own, 0);
    }

    // The return value can be ignored because runSources sets last to crCancel whenever it returns
    // false.
    runSources(*task, processed, last);
    // An empty list leaves last at crOK, so a combined run without sources still reaches
    // endCombine.
    if (combining && last != TConvertResult::crCancel)
        endCombine(*task, last);
    // After a cancelled or skipped end, the collected sources stay where they are.
    if (last == TConvertResult::crOK)
        processed.Commit();
    // Packing asks less than Commit does: a run whose last result was crSkip still packs the
    // outputs gathered so far.
    if (last != TConvertResult::crCancel && FDestinations && FProperties->property("PackAfterConvert").toBool())
        PackFiles(*FDestinations, *FProperties);
    return last == TConvertResult::crOK;
}

}  // namespace engine
