#pragma once
// The base of the dialogs that the GUI object manager raises by event
// number. A dialog that names a close button closes by itself: 15 seconds
// after it opened a countdown from 60 starts on that button's caption
// ("Close (59)", "Close (58)", ...), and at 0 the dialog ends with the
// button's answer.

#include "engine/converter/gui_object_manager.h"
#include "foundation/timers/timers_interface.h"

#include <QDialog>
#include <QPushButton>

namespace app {

class TCustomGUIDialog : public QDialog, public engine::IGUIObject {
    Q_OBJECT
public:
    // The timers of the countdown (the program's when null) must outlive
    // the dialog.
    explicit TCustomGUIDialog(QWidget* parent = nullptr, foundation::ITimers* timers = nullptr);
    ~TCustomGUIDialog() override;

    int Execute(engine::TCustomTask* Sender, void* Data) override;
    bool InExecute() const { return FInExecute; }
    int CloseCounter() const { return FCloseCounter; }

    static constexpr int kCountdownDelay = 15000;
    static constexpr int kCountdownStart = 60;

protected:
    // Shows the dialog; the result is the answer Execute returns.
    virtual int DoExecute(engine::TCustomTask* Sender, void* Data) = 0;

    // The button that counts down, with its caption and the result it ends
    // the dialog with; none: the dialog never closes by itself.
    QPushButton* FCloseButton = nullptr;
    QString FCloseButtonCaption;
    int FCloseButtonResult = QDialog::Rejected;

private:
    void StartCountdown(const foundation::TTimerEvent& sender);
    void Tick(const foundation::TTimerEvent& sender);

    foundation::ITimers* FTimers;
    int FCloseCounter = 0;
    bool FInExecute = false;
};

}  // namespace app
