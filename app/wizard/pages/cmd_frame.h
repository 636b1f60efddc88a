#pragma once
// The page that shows the command line of the wizard's choices ("Cmd"), to
// copy or to save as a shell script.

#include "app/wizard/pages/tarvel_wizard_frame.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace app {

class TWizardCmdFrame : public TTarvelCommonWizardFrame {
    Q_OBJECT
public:
    explicit TWizardCmdFrame(QWidget* parent = nullptr);

    void Load() override;

    QPlainTextEdit* mmoCmd() const { return m_cmd; }
    void bnCopyClick();
    void bnSaveClick();

private:
    QPlainTextEdit* m_cmd;
    QPushButton* m_copy;
    QPushButton* m_save;
};

// The program's command line for the options: the program, the OST, the
// destination and every key that differs from its default, each quoted for
// a POSIX shell. scheme: the scheme's root.
QString WizardCommandLine(const foundation::TxmlNode& scheme, engine::TTarvelProperties& options,
                          const QString& program);

// Writes text as an executable shell script (through a temporary file
// renamed into place). Throws std::runtime_error.
void WriteShellScript(const QString& fileName, const QString& text);

}  // namespace app
