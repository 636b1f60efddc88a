#pragma once
// What the program's units register before anything runs: the archive
// filter of the command keys, the options class and its information kind,
// the wizard's page frames, the conversion task and converter, the GUI
// dialog of event 14, the about box and the scheme check; and the data
// resources built into the program.

#include "app/projectdata/scheme_check.h"

namespace app {

// onWizardError: how a failed wizard check of the scheme is shown.
void RegisterProgramUnits(TSchemeCheck::WizardErrorHandler onWizardError);

// The program's pictures (icons, page images); once before the first window.
void InitAppResources();

// A window system is available: a display, or a Qt platform named in the
// environment (QT_QPA_PLATFORM, as under test).
bool DisplayAvailable();

}  // namespace app
