#pragma once
// The program's windows live in a module of their own, tarvel_windows.so
// beside the program, which is loaded only when a display is available: a
// run on the command line without one loads no widget or graphics library
// (Qt Widgets, Gui and Svg, xcb, fonts, OpenGL), which were a third of the
// program's start-up. This is all the rest of the program asks of them.

#include "app/cmdline/command_line_run.h"
#include "engine/converter/gui_task_controller.h"

#include <QCoreApplication>
#include <QString>
#include <qnamespace.h>

#include <memory>

class QWidget;

namespace app {

class IHelpModule;
class TProjectData;
class TWebLinks;

class IProgramWindows {
public:
    virtual ~IProgramWindows() = default;
    // The wizard's page frames, the dialogs of the converter's events and
    // the plain about box.
    virtual void RegisterUnits() = 0;
    // The windows' application, its style, pictures and title, and the
    // picture about box.
    virtual std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv) = 0;
    // The help module with its menus; once the application exists.
    virtual std::unique_ptr<IHelpModule> CreateHelpModule() = 0;
    // The web links of the help menus of a module CreateHelpModule made.
    virtual void SetHelpLinks(IHelpModule& help, const TWebLinks& links) = 0;
    virtual std::unique_ptr<engine::ITaskControllerDialogs> CreateTaskControllerDialogs() = 0;
    // The command-line run's windows; data, help and links outlive the run.
    virtual TCommandLineWindows CommandLineWindows(TProjectData& data, IHelpModule& help, const TWebLinks& links,
                                                   bool withWizard) = 0;
    // Opens the main window and runs the event loop until it closes.
    virtual int RunWizard(TProjectData& data, IHelpModule& help, const TWebLinks& links) = 0;
    virtual void ShowMessageBox(const QString& text, engine::TMsgDlgType type, Qt::TextFormat format,
                                QWidget* parent) = 0;
    // The registered about box, modal.
    virtual void ShowAboutBox() = 0;
};

// The windows installed by InstallProgramWindows; null until then, and
// always without a display.
IProgramWindows* ProgramWindows();
void InstallProgramWindows(IProgramWindows* windows);

// The module's file name beside the program.
inline constexpr const char* kWindowsModuleName = "tarvel_windows.so";
// The name of the function the module exports, which gives its windows:
// IProgramWindows* (void).
inline constexpr const char* kWindowsModuleEntry = "tarvel_program_windows";

// Loads the module from programFolder and gives its windows (not yet
// installed). Throws app::Error naming the file and what went wrong when
// it cannot be loaded.
IProgramWindows& LoadProgramWindows(const QString& programFolder);

}  // namespace app
