// Conversion at scale, as ratios measured in one run on the same machine:
// the tarvel program converting a store beside libpff's own export of the
// same store (pffexport -m items -f all) and a plain copy of the store's bytes
// (dd, synced), each with its wall time, its CPU time (user and system: on a
// shared machine the fairer comparison) and its peak resident memory. Each
// program runs up to five times, until its runs took 15 s, and its figures
// are the medians: on a shared machine one run of the same binary varies by
// a fifth.
//
// Cases: the empty store of the shared test data (outlookpstrs_empty.pst),
// whose figures are the program's start-up; the real files of the test data
// (two Outlook OSTs and enron.pst), whose cost per MB is the OST road's; synthetic stores (tools/pstfill) of
// 3,000 mails carrying 30 named values each, drawn from a name-to-id map of
// 1k, 7k, 10k and 30k names, whose time per mail should not grow with the map;
// stores of about 100 MB and 1 GB (2,000 and 20,000 mails with a 48 KiB
// attachment each, in 40 folders) and one mail carrying a single 100 MiB
// attachment; with --4g also a store of about 4 GB (80,000 such mails). The
// time per GB of each store is compared with the 1 GB one's: a conversion
// linear in the store's size keeps it at 1. The stores are made once and kept
// in $TMPDIR/tarvel-bench (about 1.3 GB, 4.2 GB more with --4g). Last, the
// store's own speed writing a 100 MiB attachment it is given in pieces,
// beside dd writing as many bytes.
//
// Run from a Release build (scripts/bench.sh), pinned away from the cores
// others time on (taskset). Arguments: --4g; --only=NAME[,NAME...] runs those
// cases alone (empty, real, named-1k, named-7k, named-10k, named-30k, 1g, 100m,
// 100m-attachment, 4g, write); a --benchmark_filter that does not match
// "scale" skips the whole program.

#include "bench/bench_process.h"
#include "bench/pattern_data.h"
#include "testing/test_data.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::ProcessRun;
using bench::scratch;

struct Shape {
    const char* name;
    const char* folders;
    const char* messages;
    const char* attachmentBytes;
    const char* namedProperties = "0";
};

// The store of that shape, made by pstfill the first time.
fs::path store(const Shape& shape)
{
    return bench::pstfillStore(std::string("scale-") + shape.name + ".pst",
                               {"--folders", shape.folders, "--messages", shape.messages, "--attachment-bytes",
                                shape.attachmentBytes, "--named-properties", shape.namedProperties, "--seed", "1"});
}

struct Figures {
    double inputGiB = 0;
    ProcessRun tarvel, pffexport, copy;
};

// The real files of the test data: the two Outlook OSTs and enron.pst.
std::vector<fs::path> realFiles()
{
    std::vector<fs::path> files;
    for (const char* name : {"pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost", "enron.pst"})
        if (const fs::path file = testing_support::ostTestData() / name; fs::exists(file))
            files.push_back(file);
        else
            std::cerr << "scale_bench: " << file << " is missing (scripts/setup.sh --tests fetches it)\n";
    return files;
}

constexpr int kMostRuns = 5;
constexpr double kRunsBudgetSeconds = 15;

Figures measure(const fs::path& input)
{
    Figures f;
    f.inputGiB = double(fs::file_size(input)) / double(1u << 30);
    const fs::path output = scratch() / "scale-converted.pst";
    const fs::path exported = scratch() / "scale-pffexport";
    const fs::path copied = scratch() / "scale-copy.pst";
    f.tarvel = bench::runRepeated(
        {testing_support::builtProgram("tarvel").string(), input.string(), output.string()},
        [&] { fs::remove(output); }, kMostRuns, kRunsBudgetSeconds);
    fs::remove(output);
    const fs::path exportedFolder = fs::path(exported).concat(".export");
    f.pffexport = bench::runRepeated(
        {"pffexport", "-q", "-m", "items", "-f", "all", "-t", exported.string(), input.string()},
        [&] { fs::remove_all(exportedFolder); }, kMostRuns, kRunsBudgetSeconds);
    fs::remove_all(exportedFolder);
    f.copy = bench::runRepeated(
        {"dd", "if=" + input.string(), "of=" + copied.string(), "bs=1M", "conv=fsync"}, [&] { fs::remove(copied); },
        kMostRuns, kRunsBudgetSeconds);
    fs::remove(copied);
    return f;
}

// 100 MiB of attachment data given to the store in 64 KiB pieces, as the
// converter streams it: the store's side of an attachment alone, timed to
// the durable commit, beside dd writing as many bytes (synced).
struct WriteFigures {
    double storeSeconds = 0;
    double ddSeconds = 0;
};

WriteFigures measureAttachmentWrite(std::size_t bytes)
{
    WriteFigures f;
    const fs::path file = scratch() / "scale-attachment-write.pst";
    fs::remove(file);
    const auto start = std::chrono::steady_clock::now();
    bench::writeOneAttachmentStore(file, bytes);
    f.storeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(file);
    const fs::path copied = scratch() / "scale-dd.bin";
    const ProcessRun dd = bench::runMeasured(
        {"dd", "if=/dev/zero", "of=" + copied.string(), "bs=1M", "count=" + std::to_string(bytes >> 20), "conv=fsync"});
    f.ddSeconds = dd.status == 0 ? dd.seconds : 0;
    fs::remove(copied);
    return f;
}

bool failed(const Figures& f)
{
    return f.tarvel.status != 0 || f.pffexport.status != 0 || f.copy.status != 0;
}

void print(const std::string& name, const Figures& f)
{
    std::printf(
        "%-16s %7.3f GiB  tarvel %7.2f s cpu %7.2f s %5.0f MiB | pffexport %7.2f s cpu %7.2f s %5.0f MiB"
        " | dd %6.2f s | cpu tarvel/pffexport %5.2f | wall tarvel/pffexport %5.2f tarvel/dd %5.2f"
        " | cpu s/GiB %6.1f%s\n",
        name.c_str(), f.inputGiB, f.tarvel.seconds, f.tarvel.cpuSeconds, f.tarvel.peakMiB, f.pffexport.seconds,
        f.pffexport.cpuSeconds, f.pffexport.peakMiB, f.copy.seconds, f.tarvel.cpuSeconds / f.pffexport.cpuSeconds,
        f.tarvel.seconds / f.pffexport.seconds, f.tarvel.seconds / f.copy.seconds, f.tarvel.cpuSeconds / f.inputGiB,
        failed(f) ? "  (A RUN FAILED)" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    bool fourGiB = false;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--4g") {
            fourGiB = true;
        } else if (arg.rfind("--only=", 0) == 0) {
            std::stringstream names(arg.substr(7));
            for (std::string name; std::getline(names, name, ',');)
                only.push_back(name);
        } else if (arg.rfind("--benchmark_filter=", 0) == 0 &&
                   !std::regex_search("scale", std::regex(arg.substr(std::string("--benchmark_filter=").size())))) {
            return 0;
        }
    }
    auto wanted = [&](const std::string& name) {
        return only.empty() ? name != "4g" || fourGiB : std::find(only.begin(), only.end(), name) != only.end();
    };
    const Shape hundredMiB{"100m", "40", "2000", "49152"};
    const Shape oneGiB{"1g", "40", "20000", "49152"};
    const Shape attachment{"100m-attachment", "1", "1", "104857600"};
    const Shape four{"4g", "40", "80000", "49152"};
    const Shape named1k{"named-1k", "10", "3000", "0", "1000"};
    const Shape named7k{"named-7k", "10", "3000", "0", "7000"};
    const Shape named10k{"named-10k", "10", "3000", "0", "10000"};
    const Shape named30k{"named-30k", "10", "3000", "0", "30000"};

    int status = 0;
    std::map<std::string, Figures> results;
    auto run = [&](const std::string& name, const fs::path& input) {
        if (input.empty()) {
            status = 1;
            return;
        }
        const Figures& f = results[name] = measure(input);
        print(name, f);
        if (failed(f))
            status = 1;
    };

    if (wanted("empty")) {
        const fs::path empty = testing_support::sharedTestData() / "outlookpstrs_empty.pst";
        if (!fs::exists(empty))
            std::cerr << "scale_bench: " << empty
                      << " is missing (the shared test files belong in ../shared/testdata)\n";
        run("empty store", fs::exists(empty) ? empty : fs::path());
    }
    if (wanted("real")) {
        Figures sum;
        for (const fs::path& file : realFiles()) {
            run(file.filename().string(), file);
            const Figures& f = results[file.filename().string()];
            sum.inputGiB += f.inputGiB;
            for (auto [total, one] : {std::pair{&sum.tarvel, &f.tarvel}, std::pair{&sum.pffexport, &f.pffexport},
                                      std::pair{&sum.copy, &f.copy}}) {
                total->seconds += one->seconds;
                total->cpuSeconds += one->cpuSeconds;
                total->peakMiB = std::max(total->peakMiB, one->peakMiB);
                total->status = std::max(total->status, one->status);
            }
        }
        print("real files", sum);
    }
    for (const Shape* shape : {&named1k, &named7k, &named10k, &named30k})
        if (wanted(shape->name))
            run(shape->name, store(*shape));
    if (const auto one = results.find("named-1k"); one != results.end())
        for (const char* name : {"named-7k", "named-10k", "named-30k"})
            if (const auto it = results.find(name); it != results.end() && !failed(it->second))
                std::printf("%s/named-1k cpu per mail: tarvel %.2f, pffexport %.2f\n", name,
                            it->second.tarvel.cpuSeconds / one->second.tarvel.cpuSeconds,
                            it->second.pffexport.cpuSeconds / one->second.pffexport.cpuSeconds);
    for (const Shape* shape : {&oneGiB, &hundredMiB, &attachment, &four})
        if (wanted(shape->name))
            run(shape->name, store(*shape));
    if (results.count("1g")) {
        const Figures& one = results["1g"];
        for (const char* name : {"100m", "4g"})
            if (const auto it = results.find(name); it != results.end())
                std::printf("%s/1g cpu time per GiB: %.2f\n", name,
                            (it->second.tarvel.cpuSeconds / it->second.inputGiB) /
                                (one.tarvel.cpuSeconds / one.inputGiB));
    }
    if (wanted("write")) {
        const WriteFigures write = measureAttachmentWrite(std::size_t(100) << 20);
        std::printf("store writing a 100 MiB attachment: %.0f MiB/s, dd %.0f MiB/s (store at %.0f%% of dd)\n",
                    100.0 / write.storeSeconds, 100.0 / write.ddSeconds, 100.0 * write.ddSeconds / write.storeSeconds);
    }
    if (const auto it = results.find("100m-attachment"); it != results.end()) {
        const Figures& f = it->second;
        const double mib = 100.0;
        std::printf("100 MiB attachment: tarvel %.0f MiB/s, dd %.0f MiB/s (tarvel at %.0f%% of dd), peak %.0f MiB\n",
                    mib / f.tarvel.seconds, mib / f.copy.seconds, 100.0 * f.copy.seconds / f.tarvel.seconds,
                    f.tarvel.peakMiB);
    }
    return status;
}
