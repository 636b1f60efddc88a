#include "app/cmdline/command_line_run.h"

#include "app/app_error.h"
#include "engine/options/tarvel_properties.h"
#include "options/cmdline/command_keys_text_help.h"
#include "options/cmdline/command_text.h"
#include "options/cmdline/converter_keys_help.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace app {

using options::CommandLineErrorPage;
using options::TCommandKeysTextHelp;
using options::TConverterCommandKeys;
using options::TCustomProperties;
using options::TLogInfo;
using options::joinCommandArguments;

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

// The first source is the OST this program converts; the source list of its
// options holds OST folders, so the file moves to the OST name.
void handOverOST(TConverterCommandKeys& keys)
{
    TCustomProperties& options = *keys.GetProperties();
    foundation::TFileList& list = keys.GetList();
    if (list.Count() > 1)
        throw Error(QStringLiteral("One OST file is converted at a time: ") + list.GetPath(1));
    const QString ost = list.GetPath(0);
    QString destination = options.Destination();
    if (destination.isEmpty() || destination.endsWith(u'/') || QFileInfo(destination).isDir()) {
        // "\" is a character of a Linux file name, not a folder delimiter.
        const QFileInfo source(ost);
        const QString folder = destination.isEmpty() ? source.path() : destination;
        const QString base = source.suffix().isEmpty() ? source.fileName() : source.completeBaseName();
        destination = QDir(folder).filePath(base + QStringLiteral(".pst"));
        options.SetDestination(destination);
    }
    if (auto* tarvel = qobject_cast<engine::TTarvelProperties*>(&options))
        tarvel->SetOSTFileName(ost);
}

}  // namespace

bool IsInitCommand(const QStringList& args)
{
    return args.size() == 2 && args.at(1).mid(1).compare(u"init", Qt::CaseInsensitive) == 0;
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
        return QStringLiteral("Internal error. Please report to developers - tarvel@users.noreply.github.com");
    case 7:
        return QStringLiteral("Invalid source files");
    default:
        return QString();
    }
}

int ExitCodeFromLog(const TCustomProperties& options)
{
    if (options.LogInfoCount(TLogInfo::liSuccess) == 0)
        return 10;
    if (options.LogInfoCount(TLogInfo::liError) > 0)
        return 8;
    if (options.LogInfoCount(TLogInfo::liWarning) > 0)
        return 9;
    return 0;
}

TCommandLineResult ExecuteCommandLine(const QStringList& args, TConverterCommandKeys* keys, const TConverterFactory& factory,
                                      QTextStream& err, bool quiet)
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
        err << "CommandKeys not Found!\n";
        return result;
    }
    TCustomProperties& options = *keys->GetProperties();
    bool converterCreated = false;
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
            // The wizard is left without finishing: there is none to run.
            err << "tarvel: the wizard is not part of this program\n";
            result.handled = true;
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
            options.OnLog = [&err](TCustomProperties&, TLogInfo info, const QString& fileName, const QString& msg) {
                const QString kind = logKindText(info);
                if (kind.isEmpty())
                    return;
                err << "tarvel: " << kind << ": ";
                if (!fileName.isEmpty())
                    err << fileName << ": ";
                err << msg << '\n';
                err.flush();
            };
        }
        std::unique_ptr<IConversion> converter = factory(options, force);
        if (!converter)
            throw Error(QStringLiteral("No converter is built into this program: nothing was converted"));
        converterCreated = true;
        converter->Execute();
        options.OnLog = nullptr;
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
        } else {
            err << "tarvel: " << result.errorText.left(4096) << '\n';
        }
        result.handled = true;
        return result;
    }
}

TCommandLineResult RunCommandLine(const QStringList& args, TConverterCommandKeys* keys, const TConverterFactory& factory,
                                  QTextStream& err, const TKeyHelpPresenter& keyHelp)
{
    TCommandLineResult result = ExecuteCommandLine(args, keys, factory, err, false);
    if (!result.handled && result.exitCode > 1) {
        result.handled = true;
        if (keys && keyHelp) {
            err.flush();
            keyHelp(*keys, CommandLineErrorPage(StatusMessage(result.exitCode),
                                                           joinCommandArguments(args.mid(1))));
            return result;
        }
        err << "Error: " << StatusMessage(result.exitCode) << '\n';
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
