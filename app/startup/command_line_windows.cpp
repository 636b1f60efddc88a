/*
 * Fills the callbacks of a command-line run with the program's real windows, leaving the wizard
 * callback unset when no wizard may be opened.
 */
#include "app/startup/command_line_windows.h"

#include "app/dialogs/message_dialog.h"
#include "app/keyhelp/cmd_help_dialog.h"
#include "app/wizard/main_wizard_form.h"

namespace app {

TCommandLineWindows ProgramCommandLineWindows(TProjectData& data, IHelpModule& help, const TWebLinks& links,
                                              bool withWizard)
{
    TCommandLineWindows windows;
    windows.keyHelp = [](options::TConverterCommandKeys& keys, const QString& page) {
        ShowCommandKeysHelp(&keys, page);
    };
    windows.message = [](const QString& text, engine::TMsgDlgType type, bool html) {
        ShowMessageBox(text, type, html ? Qt::RichText : Qt::PlainText);
    };
    if (withWizard) {
        // Holds references, not copies: a temporary passed as links would be gone before the run
        // calls this.
        windows.wizard = [&data, &help, &links](options::TCustomProperties& options) {
            return RunCommandLineWizard(data, help, links, options);
        };
    }
    return windows;
}

}  // namespace app
