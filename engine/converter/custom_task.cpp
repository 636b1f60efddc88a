/*
 * Turns one source of the options' list into one output and keeps what the whole run must
 * remember. SetFileIndex chooses the source; DoConvert then settles the destination through
 * CheckDestination, makes its folder and calls the derived class's Convert. In a combined run
 * StartCombine comes first, DoConvert collects the temporary outputs in FCombineFiles, and
 * EndCombine joins them, so the outputs must last until then. A crSkip or crCancel answer ends a
 * step early, while a file that can't be removed raises EInOutError.
 */
#include "engine/converter/custom_task.h"

#include "engine/converter/converter_manager.h"
#include "engine/converter/custom_converter.h"
#include "engine/converter/run_support.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "platform/system/file_calls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

using options::TCustomProperties;
using options::TLogInfo;

namespace {

int checkFileMode(const TCustomProperties& options)
{
    return options.property("CheckFileMode").toInt();
}

// The published object property name of owner, or null.
QObject* objectProperty(const QObject* owner, const char* name)
{
    // Accepting null lets lookups be chained: a missing outer object makes the inner lookup null
    // too. A property that holds no object pointer also reads as null.
    if (!owner)
        return nullptr;
    const int index = owner->metaObject()->indexOfProperty(name);
    if (index < 0)
        return nullptr;
    return owner->metaObject()->property(index).read(owner).value<QObject*>();
}

}  // namespace

TCustomTask::TCustomTask(TCustomProperties* Properties) : FProperties(Properties)
{
    // Fixed at construction, unlike combining(), which asks the options each time. It is also
    // narrower: with potControlCombine the run combines but no temporary outputs are collected
    // here.
    FCombining = FProperties && FProperties->CombineFiles() &&
                 !FProperties->PropertyOptions().testFlag(TCustomProperties::potControlCombine);
}

TCustomTask::~TCustomTask()
{
    // The task owns these files, so they go even when the run was cancelled or failed.
    for (const QString& file : std::as_const(FDownloads))
        QFile::remove(file);
    ClearCombineFiles();
}

bool TCustomTask::combining() const
{
    return FProperties && FProperties->CombineFiles();
}

void TCustomTask::ClearCombineFiles()
{
    // Only the first of each pair is deleted; the second is the user's source and must stay.
    for (const auto& [file, source] : FCombineFiles)
        QFile::remove(file);
    FCombineFiles.clear();
}

void TCustomTask::SetFileIndex(int Idx)
{
    FFileIndex = Idx;
    // The numbering object keeps its own copy of the index, so it has to follow each change of
    // source. Options without a Title or Numeration are left alone.
    QObject* numeration = objectProperty(objectProperty(FProperties, "Title"), "Numeration");
    if (numeration)
        numeration->setProperty("FileIndex", Idx);
}

QString TCustomTask::GetSourcePath() const
{
    // FFileIndex isn't checked when it is set, so an index outside the list gives an empty path
    // here.
    if (!FProperties || FFileIndex < 0 || FFileIndex >= FProperties->List().Count())
        return QString();
    return FProperties->List().GetPath(FFileIndex);
}

QString TCustomTask::GetFile() const
{
    if (!FProperties || FFileIndex < 0 || FFileIndex >= FProperties->List().Count())
        return QString();
    return FProperties->List().GetFile(FFileIndex);
}

void TCustomTask::CopyDateStamps(const QString& Source, const QString& Dest)
{
    if (!FProperties)
        return;
    const auto options = FProperties->PropertyOptions();
    if (options.testFlag(TCustomProperties::potFiles) && options.testFlag(TCustomProperties::potFileDestination) &&
        sys::nameExists(Dest) && FProperties->property("CopyDateStamps").toBool())
        CopyFileTimes(Source, Dest);
}

void TCustomTask::DoProgress(int Percent, bool& Cancel)
{
    if (OnProgress) {
        if (Percent >= 0) {
            const int steps = std::max(ProgressSteps, 1);
            // Steps count from 1, hence the minus 100. In step 2 of 4 at 50 percent: (200 + 50 -
            // 100) / 4 = 37. A negative Percent is no share of the work and reaches the handler
            // unscaled.
            Percent = std::clamp((FProgressStep * 100 + Percent - 100) / steps, 0, 100);
        }
        OnProgress(*this, Percent, Cancel);
    } else {
        Cancel = FCancel;
    }
    // Once set, the cancel request stays set, whatever later handlers answer.
    FCancel = FCancel || Cancel;
}

TConvertResult TCustomTask::ShowMessage(const QString& Msg, TMsgDlgType MsgType)
{
    // Stands when there is no controller, or when the controller leaves the answer alone.
    TConvertResult result = TConvertResult::crSkip;
    if (FController) {
        TGUIMessageData data{QString(), Msg, MsgType};
        FController->CustomEvent(this, kGUIMessageEvent, &data, result);
    }
    return result;
}

TConvertResult TCustomTask::ShowMessage(const QByteArray& ID, const QString& Msg, TMsgDlgType MsgType)
{
    if (!FController)
        return TConvertResult::crSkip;
    TTaskDialogConfig config;
    config.Content = Msg;
    config.VerificationText = Translated("Do not stop on this error");
    TGUITaskDialogData data;
    data.ID = ID;
    data.Config = &config;
    data.MessageType = MsgType;
    TConvertResult result = TConvertResult::crSkip;
    FController->CustomEvent(this, kGUITaskDialogEvent, &data, result);
    // The pressed button decides; what the controller puts in result is not used.
    return data.Button == kTaskDialogIdCancel ? TConvertResult::crCancel : TConvertResult::crSkip;
}

QString TCustomTask::GetUniDestination(const QString& FileName) const
{
    // Reads the list without adding to it, so the same FileName gives the same answer until the
    // caller records it. With "A.PDF" taken, "a.pdf" becomes "a (1).pdf".
    const auto taken = [this](const QString& name) { return FDestinations.contains(name, Qt::CaseInsensitive); };
    if (!taken(FileName))
        return FileName;
    const QString extension = foundation::ExtractFileExt(FileName);
    const QString stem = FileName.left(FileName.size() - extension.size());
    for (int n = 1;; ++n) {
        QString candidate = stem + QStringLiteral(" (") + QString::number(n) + u')' + extension;
        if (!taken(candidate))
            return candidate;
    }
}

TConvertResult TCustomTask::CheckDestination(QString& Dest, bool DeleteExisting)
{
    const bool controlCombine = FProperties->PropertyOptions().testFlag(TCustomProperties::potControlCombine);
    // An existing file raises no question for the second and later sources of a combined run, as
    // the first one settled it. With potControlCombine each source is checked.
    if (!foundation::FileExists(Dest) || !(!combining() || FFileIndex <= 0 || controlCombine))
        return TConvertResult::crOK;

    // Kept because the controller may change Dest; the output must keep the extension of the
    // format being written.
    const QString extension = foundation::ExtractFileExt(Dest);
    TConvertResult result = TConvertResult::crOK;
    switch (checkFileMode(*FProperties)) {
    case TCustomProperties::cfmAsk:
        // Without a controller nobody can be asked and the result stays crOK, so the existing file
        // is overwritten.
        if (FController)
            FController->AskOverwrite(this, Dest, result);
        break;
    case TCustomProperties::cfmSkip:
        result = TConvertResult::crSkip;
        break;
    case TCustomProperties::cfmCancel:
        result = TConvertResult::crCancel;
        break;
    case TCustomProperties::cfmRename:
        Dest = GetAutoRenameName(Dest);
        break;
    default:
        break;
    }
    Dest = foundation::ChangeFileExt(Dest, extension);

    // Tested again because a rename may have moved Dest to a free name, which leaves nothing to
    // delete.
    if (result == TConvertResult::crOK && foundation::FileExists(Dest) && DeleteExisting) {
        // A destination that is itself a listed source must not be deleted, or the conversion
        // would lose its input. It is renamed if the options allow it, otherwise reported.
        if (FProperties->List().IndexOF(Dest) < 0) {
            // EIO stands in when the failed call left errno at 0, so that the message doesn't
            // describe a success.
            if (!sys::removeName(Dest))
                throw EInOutError(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)) + u' ' + Dest);
        } else if (FProperties->PropertyOptions().testFlag(TCustomProperties::potAutoRenameIfExists)) {
            Dest = GetAutoRenameName(Dest);
        } else {
            result = ShowMessage(Dest + u'\r' + Translated("Can not convert file to itself") + u'\r' +
                                     Translated("Please, select a new destination folder"),
                                 TMsgDlgType::mtError);
            // Pressing OK only acknowledges the message. Passing crOK on would let the conversion
            // write over the source.
            if (result == TConvertResult::crOK)
                result = TConvertResult::crSkip;
        }
    }
    return result;
}

TConvertResult TCustomTask::DoConvert(const QString& Source, const QString& Dest, foundation::PCustomInfo CustomInfo)
{
    FProperties->AddLog(TLogInfo::liDebug, Dest, QStringLiteral("TCustomTask.DoConvert begin"));
    QElapsedTimer elapsed;
    elapsed.start();
    // A copy, since CheckDestination may rename it; from here on FDestination, not Dest, names the
    // real output.
    FDestination = Dest;
    TConvertResult result = CheckDestination(FDestination, true);
    // Leaves before the folder is made, so a skipped source creates no empty folders.
    if (result != TConvertResult::crOK)
        return result;
    foundation::ForceDirs(foundation::ExtractFilePathPart(FDestination));
    result = Convert(Source, FDestination, CustomInfo);
    // Only successful outputs are collected, in source order, so a failed source adds nothing to
    // the combined file.
    if (FCombining && result == TConvertResult::crOK)
        FCombineFiles.emplace_back(FDestination, Source);
    FProperties->AddLog(TLogInfo::liDebug, QString(),
                        QStringLiteral("end DoConvert ") + Dest + u' ' + QString::number(elapsed.elapsed()));
    return result;
}

bool TCustomTask::StartCombine(const QString& Dest)
{
    FDestination = Dest;
    const TConvertResult result = CheckDestination(FDestination, true);
    // Written back because the check may have renamed it, and later readers of the options need
    // the real name.
    FProperties->SetDestination(FDestination);
    if (foundation::TXMLLog* log = FProperties->XMLLog()) {
        log->StartCombine();
        log->AddDestination(FDestination);
    }
    return result == TConvertResult::crOK;
}

TConvertResult TCustomTask::EndCombine(const QString& Dest)
{
    TConvertResult result = TConvertResult::crOK;
    // A convert type with no registered combine function has nothing to join and counts as
    // success.
    if (const TCombineFunction combine = ConverterManager().GetCombine(
            QString::fromUtf8(FProperties->GetConvertTypeCmd())))
        result = combine(*this, Dest);
    if (foundation::TXMLLog* log = FProperties->XMLLog())
        log->EndCombine();
    return result;
}

}  // namespace engine
