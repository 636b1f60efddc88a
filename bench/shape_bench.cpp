// Conversions of stores of an awkward shape, with the time and the peak
// memory of each: one mail of 25,000 and one of 100,000 attachments (the
// 100,000 should take about four times as long as the 25,000, at most five),
// one mail of 100,000 recipients, and 2,500 and 10,000 sibling folders (the
// 10,000 should take about four times as long as the 2,500, not sixteen). Each converts in
// tarvel's own process and through halvex (TARVEL_MAPI_BITS=32), where
// halvex's peak and CPU time are given beside tarvel's. Runs once each: a
// case takes from seconds to minutes. One more case, on the halvex road
// alone: an "addmail" of a few hundred bytes that declares 100,000
// attachments and brings none, with halvex's peak before and after it.
//
// The stores are made by pstfill the first time and kept in
// $TMPDIR/tarvel-bench; halvex listens in a socket folder of the benchmark's
// own there, so that no other halvex of this user is met. Run from a Release
// build (scripts/bench.sh), pinned away from the cores others time on
// (taskset). Arguments: --only=NAME[,NAME...] runs those cases alone
// (attachments-25000, attachments, recipients, folders-2500, folders-10000,
// declared-attachments), --road=process or --road=halvex only that road; a
// --benchmark_filter that does not match "shape" skips the whole program.

#include "bench/bench_process.h"
#include "engine/ipc/ipc_pst_import.h"
#include "engine/ipc/request_names.h"
#include "platform/ipc/wire_form.h"
#include "testing/test_data.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bench::ProcessRun;
using bench::scratch;

struct Shape {
    const char* name;
    std::vector<std::string> pstfillArguments;
};

// Calls `each` with the /proc folder of every running process whose program is `exe`.
template <class Each>
void forEachRunning(const fs::path& exe, Each each)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code linkError;
        if (fs::read_symlink(entry.path() / "exe", linkError) == exe)
            each(entry.path());
    }
}

// The peak resident memory (VmHWM) in MiB of the running process whose
// program is `exe`, 0 when none runs.
double peakOfRunning(const fs::path& exe)
{
    double peak = 0;
    forEachRunning(exe, [&](const fs::path& process) {
        std::ifstream status(process / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                peak = std::max(peak, std::strtod(line.c_str() + 6, nullptr) / 1024.0);
    });
    return peak;
}

// The CPU time (user and system) in seconds of the running process whose
// program is `exe`, 0 when none runs: halvex is no child of ours to wait for.
double cpuOfRunning(const fs::path& exe)
{
    double seconds = 0;
    forEachRunning(exe, [&](const fs::path& process) {
        std::ifstream stat(process / "stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t name = text.rfind(')');
        if (name == std::string::npos)
            return;  // gone meanwhile
        // The fields after the program's name, which may hold spaces: utime
        // and stime are the 12th and 13th of them.
        std::istringstream fields(text.substr(name + 1));
        std::string field;
        double ticks = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12)
                ticks += std::strtod(field.c_str(), nullptr);
        seconds = std::max(seconds, ticks / double(sysconf(_SC_CLK_TCK)));
    });
    return seconds;
}

struct Figures {
    ProcessRun tarvel;
    double halvexPeakMiB = 0;
    double halvexCpuSeconds = 0;
};

// tarvel converting `input`; through halvex, whose peak is read from the
// system while it runs (tarvel starts it detached: no wait of ours sees it).
Figures convert(const fs::path& input, bool throughHalvex)
{
    const fs::path output = scratch() / "shape-converted.pst";
    fs::remove(output);
    Figures f;
    std::atomic<bool> done{false};
    std::thread watch;
    if (throughHalvex) {
        setenv("TARVEL_MAPI_BITS", "32", 1);
        const fs::path halvex = fs::canonical(testing_support::builtProgram("halvex"));
        watch = std::thread([&f, &done, halvex] {
            while (!done) {
                f.halvexPeakMiB = std::max(f.halvexPeakMiB, peakOfRunning(halvex));
                f.halvexCpuSeconds = std::max(f.halvexCpuSeconds, cpuOfRunning(halvex));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    f.tarvel = bench::runMeasured({testing_support::builtProgram("tarvel").string(), input.string(), output.string()});
    done = true;
    if (watch.joinable())
        watch.join();
    unsetenv("TARVEL_MAPI_BITS");
    fs::remove(output);
    return f;
}

void print(const std::string& name, const char* road, const Figures& f)
{
    std::printf("%-16s %-8s %8.2f s cpu %7.2f s  tarvel peak %6.0f MiB", name.c_str(), road, f.tarvel.seconds,
                f.tarvel.cpuSeconds, f.tarvel.peakMiB);
    if (f.halvexPeakMiB > 0)
        std::printf("  halvex peak %6.0f MiB cpu %7.2f s", f.halvexPeakMiB, f.halvexCpuSeconds);
    std::printf("%s\n", f.tarvel.status != 0 ? "  (THE RUN FAILED)" : "");
    std::fflush(stdout);
}

// The "addmail" that declares 100,000 attachments and brings none, sent by
// tarvel's own client to the halvex it starts: what arrived is what it
// costs, so halvex's peak after it is about its peak before.
int declaredAttachments()
{
    engine::TipcOptions options;
    options.serverProgram = QString::fromStdString(testing_support::builtProgram("halvex").string());
    const fs::path halvex = fs::canonical(testing_support::builtProgram("halvex"));
    const fs::path output = scratch() / "shape-declared.pst";
    fs::remove(output);
    // The halvex of a case before this one may still be ending: its peak is not ours.
    for (int i = 0; i < 200 && peakOfRunning(halvex) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    namespace rq = engine::request;
    try {
        engine::TipcPSTImport writer(QString::fromStdString(output.string()), options);
        auto mail = [&](bool declared) {
            std::unique_ptr<ipc::TMessageData> request = writer.NewRequest(rq::kAddMail);
            request->Data.WriteBoolean(rq::kDefaultFolder, true);
            request->Data.WriteString(rq::kEml, QStringLiteral("Subject: many\r\n\r\nbody\r\n"));
            if (declared)
                request->Data.WriteCardinal(QStringLiteral("attachments:count"), 100000);
            return request;
        };
        // The same mail without the count first: what writing a mail takes is
        // in the peak before.
        writer.SendRequest(*mail(false));
        const std::unique_ptr<ipc::TMessageData> request = mail(true);
        const std::int64_t bytes = ipc::entriesSize(request->Data);
        const double before = peakOfRunning(halvex);
        const auto started = std::chrono::steady_clock::now();
        const engine::TipcPSTImport::Reply reply = writer.SendRequest(*request);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        const double after = peakOfRunning(halvex);
        writer.Close();
        std::printf(
            "%-20s %-8s request %lld bytes, answered in %.3f s  halvex peak %6.1f MiB before, %6.1f MiB "
            "after%s\n",
            "declared-attachments", "halvex", static_cast<long long>(bytes), took.count(), before, after,
            reply.result == rq::kOk ? "" : "  (THE REQUEST FAILED)");
        std::fflush(stdout);
        fs::remove(output);
        return reply.result == rq::kOk ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("declared-attachments halvex  (THE RUN FAILED: %s)\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> only;
    std::vector<std::string> roads{"process", "halvex"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--only=", 0) == 0) {
            std::stringstream names(arg.substr(7));
            for (std::string name; std::getline(names, name, ',');)
                only.push_back(name);
        } else if (arg.rfind("--road=", 0) == 0) {
            roads = {arg.substr(7)};
        } else if (arg.rfind("--benchmark_filter=", 0) == 0 &&
                   !std::regex_search("shape", std::regex(arg.substr(std::string("--benchmark_filter=").size())))) {
            return 0;
        }
    }
    auto wanted = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const std::vector<Shape> shapes = {
        {"attachments-25000", {"--messages", "1", "--attachment-bytes", "16", "--attachments", "25000"}},
        {"attachments", {"--messages", "1", "--attachment-bytes", "16", "--attachments", "100000"}},
        {"recipients", {"--messages", "1", "--recipients", "100000"}},
        {"folders-2500", {"--messages", "0", "--folders", "2500"}},
        {"folders-10000", {"--messages", "0", "--folders", "10000"}},
    };
    // A socket folder of the benchmark's own: another halvex of this user
    // (someone else's run) is not met, nor taken for ours.
    const fs::path runtime = scratch() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int status = 0;
    std::map<std::string, Figures> results;
    for (const Shape& shape : shapes) {
        if (!wanted(shape.name))
            continue;
        const fs::path input = bench::pstfillStore(std::string("shape-") + shape.name + ".pst", shape.pstfillArguments);
        if (input.empty()) {
            status = 1;
            continue;
        }
        for (const std::string& road : roads) {
            const Figures f = convert(input, road == "halvex");
            results[std::string(shape.name) + "/" + road] = f;
            print(shape.name, road.c_str(), f);
            if (f.tarvel.status != 0)
                status = 1;
        }
    }
    if (wanted("declared-attachments") && std::find(roads.begin(), roads.end(), "halvex") != roads.end() &&
        declaredAttachments() != 0)
        status = 1;
    // The larger case over the smaller, where both ran on a road.
    auto ratio = [&](const char* what, const std::string& fewName, const std::string& manyName, const char* bound) {
        for (const std::string& road : roads) {
            const auto few = results.find(fewName + "/" + road);
            const auto many = results.find(manyName + "/" + road);
            if (few == results.end() || many == results.end())
                continue;
            std::printf("%s, %s: wall %.2f, cpu %.2f (%s)", what, road.c_str(),
                        many->second.tarvel.seconds / few->second.tarvel.seconds,
                        many->second.tarvel.cpuSeconds / few->second.tarvel.cpuSeconds, bound);
            if (few->second.halvexCpuSeconds > 0)
                std::printf(", halvex cpu %.2f", many->second.halvexCpuSeconds / few->second.halvexCpuSeconds);
            std::printf("\n");
        }
    };
    ratio("100,000/25,000 attachments of one mail", "attachments-25000", "attachments", "linear: 4, at most 5");
    ratio("10,000/2,500 sibling folders", "folders-2500", "folders-10000", "linear: 4");
    return status;
}
