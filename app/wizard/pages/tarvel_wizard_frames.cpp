/*
 * Ties the scheme names to the page classes that stand for them.
 */
#include "app/wizard/pages/tarvel_wizard_frames.h"

#include "app/wizard/pages/cmd_frame.h"
#include "app/wizard/pages/convert_process_frame.h"
#include "app/wizard/pages/destination_pst_frame.h"
#include "app/wizard/pages/source_folders_frame.h"
#include "app/wizard/pages/source_ost_frame.h"
#include "app/wizard/wizard_manager.h"

namespace app {

// The strings are keys and must match the scheme's names letter for letter; the class names differ
// from them, so renaming a class leaves its key as it is.
void RegisterTarvelWizardFrames()
{
    RegisterWizardFrame<TWizardCmdFrame>(QStringLiteral("Cmd"));
    RegisterWizardFrame<TTarvelSourceWizardFrame>(QStringLiteral("SourceOST"));
    RegisterWizardFrame<TTarvelDestinationWizardFrame>(QStringLiteral("DestinationPST"));
    RegisterWizardFrame<TTarvelWizardProcessFrame>(QStringLiteral("ConvertProcess"));
    RegisterWizardFrame<TTarvelSourceFoldersWizardFrame>(QStringLiteral("SourceFolders"));
}

}  // namespace app
