#include "app/startup/program_units.h"

#include "app/startup/program_registries.h"
#include "app/startup/program_windows.h"
#include "app/wizard/wizard_manager.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/ipc/ipc_pst_import.h"
#include "engine/options/tarvel_options_registration.h"
#include "engine/writer/pst_import.h"
#include "options/cmdline/archive_sources.h"

using options::InitArchiveFilter;

namespace app {

namespace {

// Without a display there is no wizard, yet the scheme check finds the
// pages of the wizard registered as with one (the windows register these
// names with their frames).
void registerPagesWithoutFrames()
{
    for (const char* page : {"SourceOST", "SourceFolders", "DestinationPST", "Cmd", "ConvertProcess"})
        RegisterWizardFrame([](QWidget*) -> TCommonWizardFrame* { return nullptr; }, QLatin1String(page));
}

}  // namespace

void RegisterProgramUnits(TSchemeCheck::WizardErrorHandler onWizardError, IProgramWindows* windows)
{
    InitArchiveFilter();
    engine::RegisterTarvelProperties();
    if (windows)
        windows->RegisterUnits();
    else
        registerPagesWithoutFrames();
    InstallProgramWindows(windows);
    // The program writes PSTs itself; when this process cannot, halvex does.
    engine::RegisterTarvelConverter(
        [](const QString& destination) { return std::make_unique<engine::TPSTImport>(destination); },
        engine::ImportServerWriterFactory());
    InstallTaskCheck(ProgramRegistries(), std::move(onWizardError));
}

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace app
