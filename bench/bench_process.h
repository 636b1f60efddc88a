#pragma once
// What the benchmarks that run whole programs share: one measured child
// process and the scratch folder their stores are kept in between runs.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct ProcessRun {
    int status = -1;  // -1: not started, or ended by a signal
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time: what a busy machine does not blur
    double peakMiB = 0;
};

// Runs argv with its output thrown away; the status, the wall time, the
// child's CPU time and its peak resident set (wait4).
ProcessRun runMeasured(const std::vector<std::string>& argv);

// Runs argv (each time after `before`) again and again, up to `most` times
// or until its runs have taken `budgetSeconds` of wall time, and gives the
// median wall and CPU times and the highest peak: a run of under a second on
// a shared machine varies by as much as the differences its figures are read
// for. Stops at the first failed run, whose status it gives.
ProcessRun runRepeated(const std::vector<std::string>& argv, const std::function<void()>& before, int most,
                       double budgetSeconds);

// $TMPDIR/tarvel-bench, made when missing.
std::filesystem::path scratch();

// The store `name` in scratch(), made by pstfill with these arguments the
// first time; empty when pstfill fails (it says why on stderr).
std::filesystem::path pstfillStore(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace bench
