#pragma once
// What a write does once its reader has gone.

namespace sys {

// By default a write to a pipe or socket whose reader has gone ends the whole
// process with SIGPIPE: `tarvel a.ost b.pst 2>&1 | head -1` would die at its
// first line once head has ended, leaving a PST half written, and a server
// would die with a client that went away mid-reply. With the signal ignored
// such a write fails with EPIPE instead: the printing stops, the work goes
// on, and the exit status and the log say how it went. Call at the start of
// main, before any thread starts; the programs runProcess starts get the
// default back.
void keepRunningWhenAReaderGoes();

}  // namespace sys
