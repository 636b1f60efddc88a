#include "app/cmdline/command_line_run.h"

#include "app/app_error.h"
#include "engine/options/tarvel_properties.h"
#include "options/cmdline/command_keys_text_help.h"
#include "options/cmdline/command_text.h"
#include "options/cmdline/converter_keys_help.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <exception>

namespace app {

using options::CommandLineErrorPage;
using options::joinCommandArguments;
using options::TCommandKeysTextHelp;
using options::TConverterCommandKeys;
using options::TCustomProperties;
using options::TLogInfo;

namespace {

QString logKindText(TLogInfo info)
{
    switch (info) {
    case TLogInfo::liError:
        return QStringLiteral("error");
    case TLogInfo::liWarning:
        return QStringLiteral("warning");
    case TLogInfo::liSuccess:
        return QStringLiteral("done");
    case TLogInfo::liMessage:
        // What the run says beside its results (a folder left out by design).
        return QStringLiteral("note");
    case TLogInfo::liDebug:
        break;
    }
    return QString();
}

// The PST the OST is converted into: the destination given, or, when none or
// a folder is given, the OST's name with ".pst" in that folder (else the
// OST's own).
QString pstDestination(const QString& ost, const QString& given)
{
    if (!given.isEmpty() && !given.endsWith(u'/') && !sys::isFolderName(given))
        return given;
    // "\" is a character of a Linux file name, not a folder delimiter.
    const QString folder = given.isEmpty() ? QFileInfo(ost).path() : given;
    return QDir(folder).filePath(engine::PstNameFor(ost));
}

// The files of the run the log must never be written into: the sources and
// the PST written, as the run will name it.
QStringList runFiles(TConverterCommandKeys& keys)
{
    QStringList files;
    const foundation::TFileList& list = keys.GetList();
    for (int i = 0; i < list.Count(); ++i)
        files.append(list.GetPath(i));
    const QString destination = keys.GetProperties()->Destination();
    files.append(destination);
    if (list.Count() > 0)
        files.append(pstDestination(list.GetPath(0), destination));
    return files;
}

QString supportAddress()
{
    return QStringLiteral("tarvel@users.noreply.github.com");
}

QString internalErrorText()
{
    return QStringLiteral("Internal error. Please report to developers - ");
}

// The first source is the OST this program converts; the source list of its
// options holds OST folders, so the file moves to the OST name.
void handOverOST(TConverterCommandKeys& keys)
{
    TCustomProperties& options = *keys.GetProperties();
    foundation::TFileList& list = keys.GetList();
    if (list.Count() > 1)
        throw Error(QStringLiteral("One OST file is converted at a time: ") + list.GetPath(1));
    const QString ost = list.GetPath(0);
    if (const QString pst = pstDestination(ost, options.Destination()); pst != options.Destination())
        options.SetDestination(pst);
    if (auto* tarvel = qobject_cast<engine::TTarvelProperties*>(&options))
        tarvel->SetOSTFileName(ost);
}

}  // namespace

QString RunSummaryText(const TRunSummary& summary)
{
    const auto counted = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    return counted(summary.items, "item converted", "items converted") + QStringLiteral(", ") +
           counted(summary.foldersLeftOut, "folder left out", "folders left out") + QStringLiteral(", into ") +
           sys::PrintableFileName(summary.pst);
}

bool IsInitCommand(const QStringList& args)
{
    return args.size() == 2 && args.at(1).mid(1).compare(u"init", Qt::CaseInsensitive) == 0;
}

QStringList ProgramArguments(int argc, char* argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(sys::DecodeFileName(QByteArray(argv[i])));
    return args;
}

QString UsageText()
{
    return QStringLiteral("Usage: tarvel SOURCE.ost [DESTINATION.pst] [log LOGFILE] [optionfile FILE]\n");
}

QString StatusMessage(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("Error in command line");
    case 3:
        return QStringLiteral("No source or destination");
    case 4:
        return QStringLiteral("Exception");
    case 5:
        return internalErrorText() + QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(supportAddress());
    case 7:
        return QStringLiteral("Invalid source files");
    default:
        return QString();
    }
}

QString StatusText(int status)
{
    return status == 5 ? internalErrorText() + supportAddress() : StatusMessage(status);
}

int ExitCodeFromLog(const TCustomProperties& options)
{
    // Items of a folder that could not be read whole are converted all the
    // same: such a run ends with its errors, not as one that converted nothing.
    if (options.LogInfoCount(TLogInfo::liSuccess) == 0 && options.ItemsConverted() == 0)
        return 10;
    if (options.LogInfoCount(TLogInfo::liError) > 0)
        return 8;
    if (options.LogInfoCount(TLogInfo::liWarning) > 0)
        return 9;
    return 0;
}

TCommandLineResult ExecuteCommandLine(const QStringList& args, TConverterCommandKeys* keys,
                                      const TConverterFactory& factory, QTextStream& err, bool quiet,
                                      const TCommandLineWindows& windows)
{
    TCommandLineResult result;
    // The registration ran at start-up (IsInitCommand); the wizard follows.
    if (IsInitCommand(args))
        return result;
    if (args.size() <= 1) {
        result.exitCode = 1;
        return result;
    }
    result.exitCode = 5;
    if (!keys) {
        if (windows.message)
            windows.message(QStringLiteral("CommandKeys not Found!"), engine::TMsgDlgType::mtCustom, false);
        else
            err << "CommandKeys not Found!\n";
        return result;
    }
    TCustomProperties& options = *keys->GetProperties();
    bool converterCreated = false;
    // The errors the run's log lines showed: one that then ends the run is
    // not shown a second time.
    QSet<QString> loggedErrors;
    // Made in the run; its log lines clear its progress line first. It
    // outlives the log's handler, which ends with the run.
    std::unique_ptr<IConversion> converter;
    try {
        result.exitCode = 2;
        // The destination derived from a source gets the extension of what
        // this program writes.
        if (options.DefaultExt.isEmpty())
            options.DefaultExt = QStringLiteral("pst");
        if (!keys->ProcessCommandLine(args))
            return result;
        if (keys->KeyExists(QStringLiteral("folder"), QStringLiteral("folder"))) {
            result.exitCode = 0;
            return result;
        }
        // Before the first line of the log is written.
        keys->CheckLogIsNoneOf(runFiles(*keys));
        options.AddLog(TLogInfo::liMessage, QStringLiteral("cmd"), joinCommandArguments(args.mid(1)));

        result.exitCode = 3;
        if (keys->GetList().Count() == 0 && !keys->AllowEmptyFileList) {
            options.AddLog(TLogInfo::liWarning, QString(), QStringLiteral("No file found"));
            return result;
        }
        if (keys->ShowWizard()) {
            if (!options.InitDestination()) {
                result.exitCode = 7;
                options.AddLog(TLogInfo::liError, QString(), QStringLiteral("Invalid source files"));
                return result;
            }
            // Without a display there is no wizard: how to call the program,
            // as for no parameters.
            if (!windows.wizard) {
                result.exitCode = 1;
                return result;
            }
            // The wizard opens on these options, their source as its OST; the
            // conversion is its own (its last page), so the run is left to it.
            if (keys->GetList().Count() > 0)
                handOverOST(*keys);
            err.flush();
            result.handled = true;
            if (windows.wizard(options))
                result.exitCode = ExitCodeFromLog(options);
            return result;
        }
        handOverOST(*keys);

        if (!factory)
            throw Error(QStringLiteral("No converter is built into this program: nothing was converted"));
        TForceFileOperation force = TForceFileOperation::ffoNone;
        if (options.GetLogFileName().isEmpty() && keys->KeyExists(QStringLiteral("-fo")))
            force = TForceFileOperation::ffoOverwrite;
        if (keys->KeyExists(QStringLiteral("-rename")))
            force = TForceFileOperation::ffoRename;

        if (!quiet) {
            options.OnLog = [&err, &converter, &loggedErrors](TCustomProperties&, TLogInfo info,
                                                              const QString& fileName, const QString& msg) {
                const QString kind = logKindText(info);
                if (kind.isEmpty())
                    return;
                if (info == TLogInfo::liError)
                    loggedErrors.insert(msg);
                if (converter)
                    converter->ClearProgressLine();
                err << "tarvel: " << kind << ": ";
                if (!fileName.isEmpty())
                    err << sys::PrintableFileName(fileName) << ": ";
                err << sys::PrintableText(msg) << '\n';
                err.flush();
            };
        }
        converter = factory(options, force);
        if (!converter)
            throw Error(QStringLiteral("No converter is built into this program: nothing was converted"));
        converterCreated = true;
        converter->Execute();
        options.OnLog = nullptr;
        if (const std::optional<TRunSummary> summary = converter->Summary(); summary && !quiet) {
            err << "tarvel: " << RunSummaryText(*summary) << '\n';
            err.flush();
        }
        result.exitCode = ExitCodeFromLog(options);
        result.handled = true;
        return result;
    } catch (const std::exception& e) {
        options.OnLog = nullptr;
        result.exitCode = 4;
        result.errorText = QString::fromUtf8(e.what());
        if (quiet)
            return result;
        if (!options.GetLogFileName().isEmpty()) {
            if (!converterCreated)
                options.AddLog(TLogInfo::liError, QString(), result.errorText);
        } else if (windows.message) {
            windows.message(result.errorText.left(4096), engine::TMsgDlgType::mtError, false);
        } else if (!loggedErrors.contains(result.errorText)) {
            // (One the run's log line showed is not repeated.)
            err << "tarvel: " << sys::PrintableText(result.errorText.left(4096)) << '\n';
        }
        result.handled = true;
        return result;
    }
}

TCommandLineResult RunCommandLine(const QStringList& args, TConverterCommandKeys* keys,
                                  const TConverterFactory& factory, QTextStream& err,
                                  const TCommandLineWindows& windows)
{
    TCommandLineResult result = ExecuteCommandLine(args, keys, factory, err, false, windows);
    if (!result.handled && result.exitCode > 1) {
        result.handled = true;
        if (keys && windows.keyHelp) {
            err.flush();
            windows.keyHelp(*keys,
                            CommandLineErrorPage(StatusMessage(result.exitCode), joinCommandArguments(args.mid(1))));
            return result;
        }
        if (!keys && windows.message) {
            err.flush();
            windows.message(StatusMessage(result.exitCode), engine::TMsgDlgType::mtError, true);
            return result;
        }
        err << "Error: " << StatusText(result.exitCode) << '\n';
        // The error page in front of the key help.
        if (keys) {
            err << "Command line: " << joinCommandArguments(args.mid(1)) << "\n\n"
                << TCommandKeysTextHelp(*keys).Text();
        }
    }
    err.flush();
    return result;
}

}  // namespace app
