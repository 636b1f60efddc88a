#pragma once
// The task controller that asks the user: dialogs for an existing
// destination and a missing source, "to all" answers remembered for the
// rest of the run, and other events handed to the GUI object manager.

#include "engine/converter/custom_task_controller.h"

namespace engine {

class TGUIObjectManager;

// The two built-in questions; the windows implement them.
class ITaskControllerDialogs {
public:
    enum class TOverwriteAnswer { Closed, Yes, No, Cancel, NoToAll, YesToAll, AutoRename };
    enum class TNotFoundAnswer { Closed, Cancel, Ignore };

    virtual ~ITaskControllerDialogs() = default;
    // A warning with Yes, No, Cancel, No to All, Yes to All and Auto rename.
    virtual TOverwriteAnswer AskOverwrite(const QString& Text) = 0;
    // An error with Cancel and Ignore.
    virtual TNotFoundAnswer FileNotFound(const QString& Text) = 0;
};

class TGUITaskController : public TCustomTaskController {
public:
    // Dialogs null: the questions cannot be shown and answer crCancel (there
    // is no display). Everything given must outlive the controller.
    TGUITaskController(TCustomConverter* AConverter, ITaskControllerDialogs* Dialogs, const TGUIObjectManager& Manager);
    TGUITaskController(TCustomConverter* AConverter, ITaskControllerDialogs* Dialogs);

    // ffoOverwrite overwrites all without asking, ffoRename renames all.
    void SetForce(TForceFileOpearation Value) override;
    void AskOverwrite(TCustomTask* Sender, QString& FileName, TConvertResult& CheckResult) override;
    void FileNotFound(TCustomTask* Sender, QString& FileName, TConvertResult& CheckResult) override;
    // Logged as the base does, then answered by the GUI object manager.
    void CustomEvent(TCustomTask* Sender, int GUIObjectType, void* Data, TConvertResult& CheckResult) override;

private:
    ITaskControllerDialogs* FDialogs;
    const TGUIObjectManager& FManager;
    bool FOverwriteAll = false;
    bool FAutoRename = false;
    TConvertResult FLastCheckResult = TConvertResult::crOK;
};

}  // namespace engine
