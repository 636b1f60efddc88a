#pragma once
// The options' text log written to a file (or to "stderr"/"stdout") through
// the foundation's log file. A program plugs it in at start-up:
//   SetTextLogFactory(CreateTextLogFileSink);

#include "options/text_log_sink.h"

#include <memory>

std::unique_ptr<ITextLogSink> CreateTextLogFileSink();
