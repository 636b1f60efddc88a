#include "app/wizard/pages/tarvel_wizard_frame.h"

#include <QFileDialog>

#include <typeinfo>

namespace app {

TFileNameDialog& FileNameDialog()
{
    static TFileNameDialog dialog = [](QWidget* parent, const QString& title, const QString& start,
                                       const QString& filter, bool save) {
        return save ? QFileDialog::getSaveFileName(parent, title, start, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    return dialog;
}

engine::TTarvelProperties& TTarvelCommonWizardFrame::Properties() const
{
    auto* options = dynamic_cast<engine::TTarvelProperties*>(TCommonWizardFrame::Properties());
    if (!options)
        throw std::bad_cast();
    return *options;
}

}  // namespace app
