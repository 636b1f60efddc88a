// The program's start-up, step by step: the windows module (with a
// display), the units' registrations, the product id, the help module, the
// application, its title, the project data module (folders, scheme and its
// check, desktop settings, bus and timers), the command-line run, and, when
// the command line leaves the run to the wizard, the main window and its
// event loop.

#include "app/cmdline/command_line_run.h"
#include "app/cmdline/converter_run.h"
#include "app/dialogs/message_dialog.h"
#include "app/projectdata/project_data.h"
#include "app/startup/help_module.h"
#include "app/startup/product.h"
#include "app/startup/program_units.h"
#include "app/startup/program_windows.h"
#include "app/startup/web_links.h"
#include "foundation/process/process_helpers.h"
#include "platform/system/broken_pipe.h"
#include "platform/system/local_time_zone.h"
#include "platform/system/private_temp_folder.h"
#include "platform/system/xdg_folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <memory>

using options::TConverterCommandKeys;

int main(int argc, char* argv[])
{
    // First, so that it goes last: the private temporary folder is removed
    // once the run has left nothing in it.
    const sys::PrivateTempFolderRelease privateTemp;

    // Output that nobody reads any more (a pipe whose reader has ended) ends
    // the printing, not the conversion.
    sys::keepRunningWhenAReaderGoes();

    // 0. The local time zone is read once: every mail converts times to it.
    sys::keepLocalTimeZoneForTheRun();

    // The windows live in a module of their own, loaded only with a window
    // system: without one the program loads no widget library.
    const bool display = app::DisplayAvailable();
    app::IProgramWindows* windows = nullptr;
    if (display) {
        try {
            windows = &app::LoadProgramWindows(QFileInfo(sys::executablePath()).path());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarvel: %s\n", e.what());
            return 4;
        }
    }

    // 1. The units register their classes, dialogs and the scheme check. A
    //    failed wizard check is shown and keeps the main window from opening.
    bool wizardCheckFailed = false;
    app::RegisterProgramUnits(
        [&wizardCheckFailed](const QString& message) {
            app::ShowMessageDialog(message, engine::TMsgDlgType::mtError);
            wizardCheckFailed = true;
        },
        windows);

    // 2. The product id names the settings folder and the scheme.
    QCoreApplication::setOrganizationName(QStringLiteral("Fennick"));
    QCoreApplication::setApplicationName(app::ProductId());
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    // Made in step 4; declared first so that it outlives the menus and
    // windows made after it.
    std::unique_ptr<QCoreApplication> application;

    // 3. The help module. Its menus are widgets, so with a display it is
    //    made as soon as the application exists (4); without one the text
    //    module answers the "about" key.
    std::unique_ptr<app::IHelpModule> helpModule;

    // 4. The application: with a window system the windows' one (5. with
    //    its title), else a plain one (the command line reports as text then).
    if (windows) {
        application = windows->CreateApplication(argc, argv);
        app::SetProgramPlatform(application->property("platformName").toString());
        helpModule = windows->CreateHelpModule();
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
        helpModule = std::make_unique<app::TStartupHelpModule>();
    }
    app::IHelpModule& help = *helpModule;
    const QStringList args = app::ProgramArguments(argc, argv);
    QTextStream err(stderr);

    // Messages of the bus and of links that cannot be opened go where the
    // user sees them (on the error stream without a display).
    app::TProjectData::setMessageShower(
        [](const QString& message, int type) { app::ShowMessageDialog(message, engine::TMsgDlgType(type)); });
    foundation::SetOpenURLMessageHandler(
        [](const QString& text) { app::ShowMessageDialog(text, engine::TMsgDlgType::mtError); });

    // 6. The project data module.
    std::unique_ptr<app::TProjectData> projectData;
    try {
        projectData = app::TProjectData::Create();
    } catch (const std::exception& e) {
        app::ReportException(QString::fromUtf8(e.what()));
        return 4;
    }

    // 7. The command-line run; "-init" writes the registration first.
    if (app::IsInitCommand(args)) {
        try {
            projectData->UpdateRegistry();
        } catch (const std::exception& e) {
            app::ReportException(QString::fromUtf8(e.what()));
        }
    }
    TConverterCommandKeys* keys = nullptr;
    // On a platform nobody sees (offscreen, minimal: a build machine) the
    // run asks nothing and reports as text; only the wizard is a window.
    const bool seen = windows && app::HasDisplay();
    if (args.size() > 1) {
        keys = projectData->CheckCommandKeys(err, [&help, seen] {
            if (seen)
                help.ShowAbout();
            else
                app::TStartupHelpModule().ShowAbout();
        });
    }
    std::unique_ptr<engine::ITaskControllerDialogs> dialogs;
    if (seen)
        dialogs = windows->CreateTaskControllerDialogs();
    const app::TConverterFactory factory = app::EngineConverterFactory(projectData->SchemeXML(), dialogs.get());
    // With a display the run's reports are windows, and the "wizard" key
    // opens the wizard.
    app::TCommandLineWindows lineWindows;
    app::TWebLinks links;
    if (windows) {
        links = app::TWebLinks::Load(projectData->DesktopIni().get());
        app::SetProgramWebLinks(links);
        windows->SetHelpLinks(help, links);
        // A scheme whose wizard failed its check opens no window.
        lineWindows = windows->CommandLineWindows(*projectData, help, links, !wizardCheckFailed);
        if (!seen) {
            lineWindows.keyHelp = nullptr;
            lineWindows.message = nullptr;
        }
    }
    const app::TCommandLineResult result = app::RunCommandLine(args, keys, factory, err, lineWindows);
    if (result.handled)
        return result.exitCode;

    // Without a window system there is no wizard: how to call the program.
    if (!windows) {
        err << app::UsageText();
        err.flush();
        return result.exitCode;
    }
    // A scheme whose wizard failed its check opens no window.
    if (wizardCheckFailed)
        return result.exitCode != 0 ? result.exitCode : 1;

    // 8. The main window; closing it saves the options and ends with 0.
    return windows->RunWizard(*projectData, help, links);
}
