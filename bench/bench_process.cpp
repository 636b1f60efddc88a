/*
 * Runs programs as child processes, measures them, and keeps generated input stores for reuse.
 * runMeasured() does a single run; runRepeated() condenses several into one result, and
 * pstfillStore() uses it to run the generator. Failure travels in the status or as an empty path.
 */
#include "bench/bench_process.h"

#include "testing/test_data.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace bench {

ProcessRun runMeasured(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which must stay unchanged until the child has
    // called execvp(); the list has to end with a null.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork(), so the wall time includes starting the program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The command line as on a server: with a display tarvel would load
        // its windows, and ask in them.
        testing_support::forgetDisplay();
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execvp(args[0], args.data());
        // Reached only when execvp() fails, and reported as status 127. _exit() avoids running the
        // parent's exit handlers and flushing its copied buffers in the child.
        _exit(127);
    }
    ProcessRun run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
    return run;
}

ProcessRun runRepeated(const std::vector<std::string>& argv, const std::function<void()>& before, int most,
                       double budgetSeconds)
{
    std::vector<ProcessRun> runs;
    double spent = 0;
    // At least one run is made, whatever the limits. The budget is checked after a run and leaves
    // out the time of before(): with 10 seconds and runs of 4, the sums 4, 8 and 12 end it after
    // the third.
    do {
        before();
        runs.push_back(runMeasured(argv));
        if (runs.back().status != 0)
            return runs.back();
        spent += runs.back().seconds;
    } while (static_cast<int>(runs.size()) < most && spent < budgetSeconds);
    auto median = [&](double ProcessRun::*figure) {
        std::vector<double> values;
        for (const ProcessRun& run : runs)
            values.push_back(run.*figure);
        std::sort(values.begin(), values.end());
        // Three values give index 1, the middle one; four give index 2, and the values at 1 and 2
        // are averaged.
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    ProcessRun result;
    result.status = 0;
    result.seconds = median(&ProcessRun::seconds);
    result.cpuSeconds = median(&ProcessRun::cpuSeconds);
    for (const ProcessRun& run : runs)
        result.peakMiB = std::max(result.peakMiB, run.peakMiB);
    return result;
}

std::filesystem::path scratch()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvel-bench";
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path pstfillStore(const std::string& name, const std::vector<std::string>& arguments)
{
    const std::filesystem::path file = scratch() / name;
    // A store is reused by name alone, so changed arguments need a new name or the old file
    // deleted.
    if (std::filesystem::exists(file))
        return file;
    const std::filesystem::path partial = std::filesystem::path(file).concat(".part");
    std::filesystem::remove(partial);
    std::cerr << "bench: making " << file << " with pstfill...\n";
    std::vector<std::string> argv{testing_support::builtProgram("pstfill").string(), partial.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (const ProcessRun made = runMeasured(argv); made.status != 0) {
        std::cerr << "bench: pstfill failed (" << made.status << ") making " << file << "\n";
        return {};
    }
    // Only a finished store gets the final name. An interrupted run leaves just the ".part" file,
    // which the next call removes before starting again.
    std::filesystem::rename(partial, file);
    return file;
}

}  // namespace bench
