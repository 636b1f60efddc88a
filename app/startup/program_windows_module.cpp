/*
 * Implements the program's window interface by handing each request to the forms, dialogs and
 * registrations of this module. One static object serves the whole process, and the exported C
 * function gives its address to the loader. RegisterUnits has to run before CreateApplication,
 * since both register an about box and the later one must win. Help modules and windows come after
 * the application object, which Qt widgets need.
 */
#include "app/startup/program_windows_module.h"

#include "app/about/uni_about_dialog.h"
#include "app/dialogs/mapi_not_installed_dialog.h"
#include "app/dialogs/message_box_window.h"
#include "app/dialogs/task_controller_dialogs.h"
#include "app/help/data_module_help.h"
#include "app/startup/command_line_windows.h"
#include "app/startup/plain_about_form.h"
#include "app/startup/product.h"
#include "app/startup/program_application.h"
#include "app/wizard/default_frames.h"
#include "app/wizard/main_wizard_form.h"
#include "app/wizard/pages/tarvel_wizard_frames.h"

#include <QApplication>
#include <QStyleFactory>

// Stands outside the namespace because Q_INIT_RESOURCE declares the resource's initialiser where
// it is used, and that function lives in the global namespace. InitAppResources is the way in from
// namespace app.
static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace app {

namespace {

class TProgramWindowsModule final : public IProgramWindows {
public:
    void RegisterUnits() override
    {
        RegisterDefaultWizardFrames();
        RegisterTarvelWizardFrames();
        RegisterMAPINotInstalledDialog();
        RegisterPlainAboutForm();
    }

    std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv) override
    {
        // Set before the application is constructed, so that the widgets use this style from the
        // start. QApplication takes ownership of the style object.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        auto application = std::make_unique<TProgramApplication>(argc, argv);
        InitAppResources();
        // The title of the window captions; a task-bar button is the window
        // system's matter here.
        QGuiApplication::setApplicationDisplayName(ApplicationTitleDefault());
        // The picture about box replaces the plain one of RegisterUnits.
        RegisterUniAboutDialog();
        return application;
    }

    std::unique_ptr<IHelpModule> CreateHelpModule() override { return std::make_unique<TDataModuleHelp>(); }

    void SetHelpLinks(IHelpModule& help, const TWebLinks& links) override
    {
        // The interface has no call for links, so only the module type made by CreateHelpModule
        // receives them; for another one, such as TStartupHelpModule, this does nothing.
        if (auto* menus = dynamic_cast<TDataModuleHelp*>(&help))
            menus->SetLinks(links);
    }

    std::unique_ptr<engine::ITaskControllerDialogs> CreateTaskControllerDialogs() override
    {
        return std::make_unique<TQtTaskControllerDialogs>();
    }

    TCommandLineWindows CommandLineWindows(TProjectData& data, IHelpModule& help, const TWebLinks& links,
                                           bool withWizard) override
    {
        return ProgramCommandLineWindows(data, help, links, withWizard);
    }

    int RunWizard(TProjectData& data, IHelpModule& help, const TWebLinks& links) override
    {
        // The form lives on the stack for the whole event loop and is destroyed before the exit
        // code reaches the caller.
        TVoTarvelWizardForm wizard(data, help, links);
        return QCoreApplication::exec();
    }

    void ShowMessageBox(const QString& text, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent) override
    {
        ShowMessageBoxWindow(text, type, format, parent);
    }

    void ShowAboutBox() override { ShowRegisteredAboutForm(); }
};

}  // namespace

IProgramWindows& ProgramWindowsModule()
{
    // Made at the first call and owned by this function; callers must not delete it.
    static TProgramWindowsModule windows;
    return windows;
}

void InitAppResources()
{
    initAppResources();
}

}  // namespace app

// The one name the program looks up in the module.
extern "C" __attribute__((visibility("default"))) app::IProgramWindows* tarvel_program_windows()
{
    // C linkage keeps the function's name unmangled, so that dlsym can find it. The name has to
    // equal kWindowsModuleEntry and the signature the Entry type in LoadProgramWindows, as dlsym
    // knows nothing of types.
    return &app::ProgramWindowsModule();
}
