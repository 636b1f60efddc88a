#pragma once
// Questions a running conversion puts to its user: whether to overwrite an
// existing destination, and messages or error dialogs. The wizard answers
// them with windows, the command line from its switches, tests from a table.

#include <QString>

namespace engine {

// Answers to a question; the order matters (comparisons use 0 to 3).
enum class TConvertResult { crOK, crCancel, crSkip, crRetry };

enum class TMessageType { mtWarning, mtError, mtInformation, mtConfirmation };

class TCustomTask;

class ITaskController {
public:
    virtual ~ITaskController() = default;
    // Dest exists: may change Dest; Result starts as crOK.
    virtual void AskOverwrite(TCustomTask* Sender, QString& Dest, TConvertResult& Result) = 0;
    // A message to the user; Result starts as crSkip.
    virtual void ShowMessage(TCustomTask* Sender, const QString& Msg, TMessageType MsgType,
                             TConvertResult& Result) = 0;
};

}  // namespace engine
