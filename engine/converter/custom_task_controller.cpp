/*
 * Settles a task's questions from state set before the run: FForce decides about existing files,
 * and FConverter leads to the options whose log takes the messages. Answers go back through the
 * reference parameters, so the caller's starting value stands wherever a method leaves CheckResult
 * alone. A changed FileName becomes the task's new destination.
 */
#include "engine/converter/custom_task_controller.h"

#include "engine/converter/custom_converter.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"

#include <QRegularExpression>

namespace engine {

using options::TCustomProperties;
using options::TLogInfo;

QString NumberedFileName(const QString& FileName)
{
    const QString extension = foundation::ExtractFileExt(FileName);
    QString stem = FileName.left(FileName.size() - extension.size());
    static const QRegularExpression numbered(QStringLiteral("\\((\\d+)\\)$"));
    qint64 n = 0;
    if (const QRegularExpressionMatch match = numbered.match(stem); match.hasMatch()) {
        bool ok = false;
        n = match.captured(1).toLongLong(&ok);
        // The number is dropped from the stem only if counting can go on from it. "report(0).pdf"
        // keeps its brackets and gives "report(0)(1).pdf"; so does a number too large for 64 bits.
        if (ok && n > 0)
            stem.truncate(match.capturedStart(0));
        else
            n = 0;
    }
    QString candidate;
    do {
        ++n;
        candidate = stem + u'(' + QString::number(n) + u')' + extension;
    } while (foundation::FileExists(candidate));
    return candidate;
}

QString FlattenMessage(const QString& Message)
{
    QString text = Message;
    // Pairs go first; otherwise each "\r\n" would become two blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', u' ');
    return text;
}

void TCustomTaskController::AskOverwrite(TCustomTask*, QString& FileName, TConvertResult& CheckResult)
{
    if (FForce == TForceFileOpearation::ffoSkip) {
        CheckResult = TConvertResult::crSkip;
        return;
    }
    // Also the answer for ffoNone, so without a policy existing files are overwritten.
    CheckResult = TConvertResult::crOK;
    if (FForce == TForceFileOpearation::ffoRename)
        FileName = NumberedFileName(FileName);
}

void TCustomTaskController::FileNotFound(TCustomTask*, QString&, TConvertResult& CheckResult)
{
    CheckResult = TConvertResult::crCancel;
}

void TCustomTaskController::CustomEvent(TCustomTask*, int GUIObjectType, void* Data, TConvertResult& CheckResult)
{
    if (GUIObjectType != kGUIMessageEvent || !Data)
        return;
    const auto& message = *static_cast<const TGUIMessageData*>(Data);
    const QString text = FlattenMessage(message.Message);
    TCustomProperties* options = FConverter ? FConverter->Properties() : nullptr;
    if (message.MessageType == TMsgDlgType::mtError) {
        if (options)
            options->AddLog(TLogInfo::liError, message.FileName, text);
        // CheckResult keeps the caller's value, which is crSkip when the call comes from the
        // task's ShowMessage.
        return;
    }
    CheckResult = TConvertResult::crSkip;
    if (options)
        options->AddLog(TLogInfo::liMessage, message.FileName, text);
}

}  // namespace engine
