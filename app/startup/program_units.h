#pragma once
// What the program's units register before anything runs: the archive
// filter of the command keys, the options class and its information kind,
// the wizard's page frames, the conversion task and converter, the GUI
// dialog of event 14, the about box and the scheme check.

#include "app/projectdata/scheme_check.h"

namespace app {

class IProgramWindows;

// onWizardError: how a failed wizard check of the scheme is shown.
// windows (null without a display) register their page frames and dialogs
// and are installed for the rest of the program.
void RegisterProgramUnits(TSchemeCheck::WizardErrorHandler onWizardError, IProgramWindows* windows);

// A window system is available: a display, or a Qt platform named in the
// environment (QT_QPA_PLATFORM, as under test).
bool DisplayAvailable();

}  // namespace app
