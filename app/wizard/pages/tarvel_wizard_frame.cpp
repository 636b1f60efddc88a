/*
 * Gives the wizard pages their options as the program's own class, and a way to ask for a file
 * name. PickFileName calls whatever function FileNameDialog holds, then turns away a name that may
 * have lost bytes on its way through the dialog.
 */
#include "app/wizard/pages/tarvel_wizard_frame.h"

#include "app/dialogs/message_dialog.h"
#include "app/widgets/translation.h"
#include "platform/system/file_calls.h"

#include <QFileDialog>

#include <typeinfo>

namespace app {

// The reference leads to the one stored function, so assigning to it changes the dialog for later
// calls of PickFileName.
TFileNameDialog& FileNameDialog()
{
    static TFileNameDialog dialog = [](QWidget* parent, const QString& title, const QString& start,
                                       const QString& filter, bool save) {
        // Choosing an existing file to save to raises no question in this dialog.
        return save ? QFileDialog::getSaveFileName(parent, title, start, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    return dialog;
}

QString PickFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter, bool save)
{
    const QString name = FileNameDialog()(parent, title, start, filter, save);
    if (!sys::mayBeLossyName(name))
        return name;
    // Qt's dialogs read a name that is not UTF-8 with U+FFFD in place of
    // its odd bytes: taken as it is, it would open another file or none.
    ShowMessageDialog(app::Translate(QStringLiteral("The file dialog cannot give the name \"%1\" as it is on the disk "
                                                    "(it holds bytes that are not UTF-8). Type the name, or convert "
                                                    "from the command line"))
                          .arg(name),
                      engine::TMsgDlgType::mtError, parent);
    return QString();
}

engine::TTarvelProperties& TTarvelCommonWizardFrame::Properties() const
{
    // The pointer cast gives null both for missing options and for another class, so one test
    // covers both.
    auto* options = dynamic_cast<engine::TTarvelProperties*>(TCommonWizardFrame::Properties());
    if (!options)
        throw std::bad_cast();
    return *options;
}

}  // namespace app
