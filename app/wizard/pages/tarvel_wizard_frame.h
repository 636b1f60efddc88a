#pragma once
// The base of this program's pages: the wizard's options as this program's
// options class, and how a page picks a file name (a dialog, which tests
// replace).

#include "app/wizard/wizard_frame.h"
#include "engine/options/tarvel_properties.h"

#include <functional>

namespace app {

// Asks for a file name: (parent, title, start name, filter, save) -> the
// chosen name, empty when the user cancelled.
using TFileNameDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)>;
TFileNameDialog& FileNameDialog();

// The name FileNameDialog gives, or empty when the user cancelled or the
// dialog gave a name that may stand for another file (see
// sys::mayBeLossyName): that is said in a message on parent first.
QString PickFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter, bool save);

class TTarvelCommonWizardFrame : public TCommonWizardFrame {
    Q_OBJECT
public:
    using TCommonWizardFrame::TCommonWizardFrame;
    // Throws std::bad_cast for another options class or none.
    engine::TTarvelProperties& Properties() const;
};

}  // namespace app
