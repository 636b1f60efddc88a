#pragma once
// Questions a running conversion puts to its user: whether to overwrite an
// existing destination, what to do about a missing source, and numbered
// events (a message, a task dialog) whose record travels by address. The
// wizard answers them with windows, the command line from its switches,
// tests from a table.

#include <QByteArray>
#include <QString>

namespace engine {

// Answers to a question; the order matters (comparisons use 0 to 3).
enum class TConvertResult { crOK, crCancel, crSkip, crRetry };

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The policy for existing destinations given by the command line.
enum class TForceFileOpearation { ffoNone, ffoSkip, ffoOverwrite, ffoRename };

// Event numbers of CustomEvent.
inline constexpr int kGUIMessageEvent = 1;
inline constexpr int kGUITaskDialogEvent = 10;
inline constexpr int kGUIMapiNotInstalledEvent = 14;

// Event 1: a message to the user.
struct TGUIMessageData {
    QString FileName;
    QString Message;
    TMsgDlgType MessageType = TMsgDlgType::mtInformation;
};

// Buttons of a task dialog, as flags.
enum TTaskDialogButton : int { tdbOK = 0x01, tdbCancel = 0x08 };
// The button the user pressed, as a task dialog reports it.
inline constexpr int kTaskDialogIdOK = 1;
inline constexpr int kTaskDialogIdCancel = 2;

// What a task dialog shows; the windows draw it in their own way.
struct TTaskDialogConfig {
    bool AllowCancellation = true;
    int CommonButtons = tdbOK | tdbCancel;
    int DefaultButton = kTaskDialogIdOK;
    QString Content;
    QString VerificationText;
};

// Event 10: a task dialog. The answer comes back in Button, RadioButton and
// FlagChecked (the verification check box).
struct TGUITaskDialogData {
    QByteArray ID;
    const TTaskDialogConfig* Config = nullptr;
    TMsgDlgType MessageType = TMsgDlgType::mtInformation;
    int Button = 0;
    int RadioButton = 0;
    bool FlagChecked = false;
};

class TCustomTask;

// Sender is the task that asks (null when the converter asks on its own).
class ITaskController {
public:
    virtual ~ITaskController() = default;
    // FileName exists: may change FileName; CheckResult starts as crOK.
    virtual void AskOverwrite(TCustomTask* Sender, QString& FileName, TConvertResult& CheckResult) = 0;
    // FileName cannot be found.
    virtual void FileNotFound(TCustomTask* Sender, QString& FileName, TConvertResult& CheckResult) = 0;
    // Event GUIObjectType with its record at Data; callers set CheckResult
    // to crSkip first, so a controller that gives no answer yields crSkip.
    virtual void CustomEvent(TCustomTask* Sender, int GUIObjectType, void* Data, TConvertResult& CheckResult) = 0;
};

}  // namespace engine
