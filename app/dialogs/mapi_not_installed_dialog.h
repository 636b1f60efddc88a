#pragma once
// The "MAPI not installed" dialog: the PST writer found no mail system to
// write through. Raised by GUI event 14 and by the conversion page.

#include "app/dialogs/custom_gui_dialog.h"

#include <QLabel>

namespace app {

class TMAPINotInstalledGUIDialog : public TCustomGUIDialog {
    Q_OBJECT
public:
    explicit TMAPINotInstalledGUIDialog(QWidget* parent = nullptr, foundation::ITimers* timers = nullptr);

    QLabel* lblStandaloneMAPI = nullptr;
    QLabel* lblOutlook = nullptr;
    QPushButton* btnClose = nullptr;

    static QString StandaloneMAPIPage();
    static QString OutlookPage();

protected:
    // Modal; true.
    int DoExecute(engine::TCustomTask* Sender, void* Data) override;
};

// Registers the dialog for event 14 with the program's GUI object manager.
void RegisterMAPINotInstalledDialog();

}  // namespace app
