#pragma once
// What the benchmarks that run whole programs share: one measured child
// process and the scratch folder their stores are kept in between runs.

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ProcessRun {
    int status = -1;  // -1: not started, or ended by a signal
    double seconds = 0;
    double peakMiB = 0;
};

// Runs argv with its output thrown away; the status, the wall time and the
// child's peak resident set (wait4).
ProcessRun runMeasured(const std::vector<std::string>& argv);

// $TMPDIR/tarvel-bench, made when missing.
std::filesystem::path scratch();

}  // namespace bench
