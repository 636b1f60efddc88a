#pragma once
// The program's converter behind the command-line run: the converter class
// registered by the engine, the task controller of the run (asking without a
// log file, answering from the policy with one) and per-folder progress on
// one line when the error stream is a terminal.

#include "app/cmdline/command_line_run.h"
#include "engine/converter/gui_task_controller.h"

namespace foundation {
class TxmlNode;
}

namespace app {

// A factory for ExecuteCommandLine over engine::ConverterClass(); each
// converter takes its progress caption and style for the options' convert
// type from the scheme (none: the defaults). The asking task controller puts
// its questions through dialogs (none: no display, the questions answer
// cancel). The scheme and the dialogs must outlive the factory.
TConverterFactory EngineConverterFactory(const foundation::TxmlNode* scheme = nullptr,
                                         engine::ITaskControllerDialogs* dialogs = nullptr);

}  // namespace app
