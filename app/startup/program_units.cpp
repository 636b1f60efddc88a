#include "app/startup/program_units.h"

#include "app/dialogs/mapi_not_installed_dialog.h"
#include "app/startup/help_module.h"
#include "app/startup/program_registries.h"
#include "app/wizard/default_frames.h"
#include "app/wizard/pages/tarvel_wizard_frames.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/ipc/ipc_pst_import.h"
#include "engine/writer/pst_import.h"
#include "engine/options/tarvel_options_registration.h"
#include "options/cmdline/archive_sources.h"

using options::InitArchiveFilter;

static void initAppResources() { Q_INIT_RESOURCE(app); }

namespace app {

void RegisterProgramUnits(TSchemeCheck::WizardErrorHandler onWizardError)
{
    InitArchiveFilter();
    engine::RegisterTarvelProperties();
    RegisterDefaultWizardFrames();
    RegisterTarvelWizardFrames();
    // The program writes PSTs itself; when this process cannot, halvex does.
    engine::RegisterTarvelConverter(
        [](const QString& destination) { return std::make_unique<engine::TPSTImport>(destination); },
        engine::ImportServerWriterFactory());
    RegisterMAPINotInstalledDialog();
    RegisterPlainAboutForm();
    InstallTaskCheck(ProgramRegistries(), std::move(onWizardError));
}

void InitAppResources()
{
    initAppResources();
}

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace app
