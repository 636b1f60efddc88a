#pragma once
// The windows of the command-line run when a display exists: the key help
// window, the message boxes, and the wizard of the "wizard" key.

#include "app/cmdline/command_line_run.h"
#include "app/projectdata/project_data.h"
#include "app/startup/help_module.h"
#include "app/startup/web_links.h"

namespace app {

// data, help and links outlive the run. withWizard false (a scheme whose
// wizard failed its check): the "wizard" key opens no window.
TCommandLineWindows ProgramCommandLineWindows(TProjectData& data, IHelpModule& help, const TWebLinks& links,
                                              bool withWizard);

}  // namespace app
