/*
 * Answers the questions of a running conversion, from remembered choices where there are some and
 * otherwise from the dialogs or the GUI object manager. SetForce and the dialog answers write the
 * same flags, and AskOverwrite reads them before it asks, so one "to all" answer silences the
 * later questions.
 */
#include "engine/converter/gui_task_controller.h"

#include "engine/converter/gui_object_manager.h"
#include "foundation/language/gettext_instance.h"

namespace engine {

namespace {

// The stored text keeps its "/n" as it stands; the windows show it so.
QString filledText(const char* text, const QString& fileName)
{
    return foundation::DefaultInstance().gettext(QString::fromLatin1(text)).replace(QStringLiteral("%s"), fileName);
}

}  // namespace

TGUITaskController::TGUITaskController(TCustomConverter* AConverter, ITaskControllerDialogs* Dialogs,
                                       const TGUIObjectManager& Manager)
    : TCustomTaskController(AConverter), FDialogs(Dialogs), FManager(Manager)
{
}

TGUITaskController::TGUITaskController(TCustomConverter* AConverter, ITaskControllerDialogs* Dialogs)
    : TGUITaskController(AConverter, Dialogs, GUIObjectManager())
{
}

void TGUITaskController::SetForce(TForceFileOpearation Value)
{
    // Other values leave the flags as they are: a choice once made is not taken back here.
    TCustomTaskController::SetForce(Value);
    if (Value == TForceFileOpearation::ffoOverwrite) {
        FOverwriteAll = true;
        FLastCheckResult = TConvertResult::crOK;
    } else if (Value == TForceFileOpearation::ffoRename) {
        FAutoRename = true;
    }
}

void TGUITaskController::AskOverwrite(TCustomTask*, QString& FileName, TConvertResult& CheckResult)
{
    // Tested before FAutoRename, so a standing overwrite answer wins when both flags are set. The
    // flag also stands for "No to all"; FLastCheckResult tells the two apart, crOK for yes and
    // crSkip for no.
    if (FOverwriteAll) {
        CheckResult = FLastCheckResult;
        return;
    }
    if (FAutoRename) {
        CheckResult = TConvertResult::crOK;
        FileName = NumberedFileName(FileName);
        return;
    }
    if (!FDialogs) {
        CheckResult = TConvertResult::crCancel;
        return;
    }
    using Answer = ITaskControllerDialogs::TOverwriteAnswer;
    const Answer answer = FDialogs->AskOverwrite(filledText("File %s already exists/nOverwrite?", FileName));
    switch (answer) {
    case Answer::Cancel:
        CheckResult = TConvertResult::crCancel;
        break;
    case Answer::Yes:
    case Answer::YesToAll:
        CheckResult = TConvertResult::crOK;
        break;
    case Answer::No:
    case Answer::NoToAll:
        CheckResult = TConvertResult::crSkip;
        break;
    case Answer::AutoRename:
        FileName = NumberedFileName(FileName);
        CheckResult = TConvertResult::crOK;
        FAutoRename = true;
        break;
    // A closed window leaves CheckResult as the caller set it, so the caller's starting value is
    // the answer.
    case Answer::Closed:
        break;
    }
    FOverwriteAll = answer == Answer::YesToAll || answer == Answer::NoToAll;
    // Read again only while FOverwriteAll is set, so a single Yes or No stored here has no effect
    // on the next file.
    FLastCheckResult = CheckResult;
}

void TGUITaskController::FileNotFound(TCustomTask*, QString& FileName, TConvertResult& CheckResult)
{
    if (!FDialogs) {
        CheckResult = TConvertResult::crCancel;
        return;
    }
    using Answer = ITaskControllerDialogs::TNotFoundAnswer;
    switch (FDialogs->FileNotFound(filledText("File %s not found", FileName))) {
    case Answer::Cancel:
        CheckResult = TConvertResult::crCancel;
        break;
    case Answer::Ignore:
        CheckResult = TConvertResult::crSkip;
        break;
    case Answer::Closed:
        break;
    }
}

void TGUITaskController::CustomEvent(TCustomTask* Sender, int GUIObjectType, void* Data, TConvertResult& CheckResult)
{
    TCustomTaskController::CustomEvent(Sender, GUIObjectType, Data, CheckResult);
    const int answer = FManager.ExecuteEvent(Sender, static_cast<std::uint32_t>(GUIObjectType), Data);
    constexpr int last = static_cast<int>(TConvertResult::crRetry);
    // The answer comes from a dialog as a plain int. It is cast only when it lies between 0 and
    // the ordinal of crRetry; -1, for example, becomes crCancel. Whatever the base call put in
    // CheckResult is replaced.
    CheckResult = answer >= 0 && answer <= last ? static_cast<TConvertResult>(answer) : TConvertResult::crCancel;
}

}  // namespace engine
