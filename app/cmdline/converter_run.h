#pragma once
// The program's converter behind the command-line run: the converter class
// registered by the engine, a task controller that answers without a window,
// and per-folder progress on one line when the error stream is a terminal.

#include "app/cmdline/command_line_run.h"

namespace app {

// A factory for ExecuteCommandLine over engine::ConverterClass().
TConverterFactory EngineConverterFactory();

}  // namespace app
