/*
 * Runs a dialog and, if it has a close button, ends it through a chain of timers. Execute sets the
 * first delay, StartCountdown fills the counter, and each Tick either sets the next timer or
 * closes the dialog. A derived class must therefore set FCloseButton and its caption before
 * Execute is called.
 */
#include "app/dialogs/custom_gui_dialog.h"

#include "app/widgets/translation.h"

namespace app {

TCustomGUIDialog::TCustomGUIDialog(QWidget* parent, foundation::ITimers* timers)
    : QDialog(parent), FTimers(timers ? timers : foundation::programTimers())
{
}

TCustomGUIDialog::~TCustomGUIDialog()
{
    // A pending countdown must never reach a freed dialog.
    if (FTimers)
        FTimers->DelTimers(this);
}

int TCustomGUIDialog::Execute(engine::TCustomTask* Sender, void* Data)
{
    // The guard clears FInExecute on every way out, also when DoExecute throws.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(FInExecute);
    TranslateComponent(*this);
    if (FCloseButton && FTimers)
        FTimers->AddTimer(kCountdownDelay, foundation::TNotifyEvent(this, &TCustomGUIDialog::StartCountdown), QString(),
                          foundation::TTimerOptionType::toReset);
    return DoExecute(Sender, Data);
}

void TCustomGUIDialog::StartCountdown(const foundation::TTimerEvent&)
{
    FCloseCounter = kCountdownStart;
    FTimers->AddTimer(1000, foundation::TNotifyEvent(this, &TCustomGUIDialog::Tick), QString(),
                      foundation::TTimerOptionType::toReset);
}

void TCustomGUIDialog::Tick(const foundation::TTimerEvent&)
{
    // Counted down before it is shown, so the first caption reads 59. The sixtieth tick reaches 0
    // and closes the dialog, about 75 seconds after Execute began.
    --FCloseCounter;
    if (FCloseCounter <= 0) {
        done(FCloseButtonResult);
        return;
    }
    FCloseButton->setText(FCloseButtonCaption + QLatin1String(" (") + QString::number(FCloseCounter) +
                          QLatin1Char(')'));
    FTimers->AddTimer(1000, foundation::TNotifyEvent(this, &TCustomGUIDialog::Tick), QString(),
                      foundation::TTimerOptionType::toReset);
}

}  // namespace app
