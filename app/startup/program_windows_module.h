#pragma once
// The program's windows as the rest of the program sees them: what the
// module tarvel_windows.so gives, and what the window tests install.

#include "app/startup/program_windows.h"

namespace app {

IProgramWindows& ProgramWindowsModule();

// The program's pictures (icons, page images); once before the first window.
void InitAppResources();

}  // namespace app
