#pragma once
// The task controller that answers without a window: existing destinations
// by the command line's policy, a missing source by cancelling, and
// messages by writing them to the converter's log.

#include "engine/converter/task_controller.h"

namespace engine {

class TCustomConverter;

class TCustomTaskController : public ITaskController {
public:
    // AConverter must outlive the controller; its options receive the log.
    explicit TCustomTaskController(TCustomConverter* AConverter) : FConverter(AConverter) {}

    TForceFileOpearation Force() const { return FForce; }
    virtual void SetForce(TForceFileOpearation Value) { FForce = Value; }

    // ffoSkip answers crSkip; every other policy overwrites (crOK), ffoRename
    // with FileName replaced by its numbered file name.
    void AskOverwrite(TCustomTask* Sender, QString& FileName, TConvertResult& CheckResult) override;
    // Always crCancel.
    void FileNotFound(TCustomTask* Sender, QString& FileName, TConvertResult& CheckResult) override;
    // Event 1: the message, its lines joined by blanks, is logged; an error
    // as liError leaving CheckResult alone, anything else as liMessage
    // answering crSkip. Other events: nothing.
    void CustomEvent(TCustomTask* Sender, int GUIObjectType, void* Data, TConvertResult& CheckResult) override;

protected:
    TCustomConverter* FConverter;
    TForceFileOpearation FForce = TForceFileOpearation::ffoNone;
};

// The first free name "stem(n)ext" for FileName, n counting on from a
// number already in brackets at the end of the stem:
//   report.pdf -> report(1).pdf, report(3).pdf -> report(4).pdf.
// Only files count as taken, not folders.
QString NumberedFileName(const QString& FileName);

// Line breaks of any form become blanks.
QString FlattenMessage(const QString& Message);

}  // namespace engine
