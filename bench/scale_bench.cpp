// Conversion at scale, as ratios measured in one run on the same machine:
// the tarvel program converting a synthetic store (tools/pstfill) beside
// libpff's own export of the same store (pffexport -m items -f all) and a
// plain copy of the store's bytes (dd, synced), with each process's peak
// resident memory.
//
// Cases: stores of about 100 MB and 1 GB (2,000 and 20,000 mails with a 48 KiB
// attachment each, in 40 folders) and one mail carrying a single 100 MiB
// attachment; with --4g also a store of about 4 GB (80,000 such mails). The
// time per GB of each store is compared with the 1 GB one's: a conversion
// linear in the store's size keeps it at 1. The stores are made once and kept
// in $TMPDIR/tarvel-bench (about 1.2 GB, 4.2 GB more with --4g). Last, the
// store's own speed writing a 100 MiB attachment it is given in pieces,
// beside dd writing as many bytes.
//
// Run from a Release build (scripts/bench.sh). Arguments: --4g; a
// --benchmark_filter that does not match "scale" skips the whole program.

#include "bench/bench_process.h"
#include "bench/pattern_data.h"
#include "testing/test_data.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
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
};

// The store of that shape, made by pstfill the first time.
fs::path store(const Shape& shape)
{
    const fs::path file = scratch() / (std::string("scale-") + shape.name + ".pst");
    if (fs::exists(file))
        return file;
    const fs::path partial = fs::path(file).concat(".part");
    fs::remove(partial);
    std::cerr << "scale_bench: making " << file << " with pstfill...\n";
    const ProcessRun made = bench::runMeasured({testing_support::builtProgram("pstfill").string(), partial.string(), "--folders",
                                 shape.folders, "--messages", shape.messages, "--attachment-bytes",
                                 shape.attachmentBytes, "--seed", "1"});
    if (made.status != 0) {
        std::cerr << "scale_bench: pstfill failed (" << made.status << ")\n";
        return {};
    }
    fs::rename(partial, file);
    return file;
}

struct Figures {
    double inputGiB = 0;
    ProcessRun tarvel, pffexport, copy;
};

Figures measure(const fs::path& input)
{
    Figures f;
    f.inputGiB = double(fs::file_size(input)) / double(1u << 30);
    const fs::path output = scratch() / "scale-converted.pst";
    const fs::path exported = scratch() / "scale-pffexport";
    const fs::path copied = scratch() / "scale-copy.pst";
    fs::remove(output);
    f.tarvel = bench::runMeasured({testing_support::builtProgram("tarvel").string(), input.string(), output.string()});
    fs::remove(output);
    fs::remove_all(fs::path(exported).concat(".export"));
    f.pffexport = bench::runMeasured({"pffexport", "-q", "-m", "items", "-f", "all", "-t", exported.string(), input.string()});
    fs::remove_all(fs::path(exported).concat(".export"));
    fs::remove(copied);
    f.copy = bench::runMeasured({"dd", "if=" + input.string(), "of=" + copied.string(), "bs=1M", "conv=fsync"});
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
    const ProcessRun dd = bench::runMeasured({"dd", "if=/dev/zero", "of=" + copied.string(), "bs=1M",
                               "count=" + std::to_string(bytes >> 20), "conv=fsync"});
    f.ddSeconds = dd.status == 0 ? dd.seconds : 0;
    fs::remove(copied);
    return f;
}

void print(const char* name, const Figures& f)
{
    auto failed = [](const ProcessRun& r) { return r.status != 0; };
    std::printf("%-14s %7.2f GiB  tarvel %8.1f s %7.0f MiB | pffexport %8.1f s %7.0f MiB | dd %6.1f s"
                " | tarvel/pffexport %5.2f  tarvel/dd %5.2f  s/GiB %6.1f%s\n",
                name, f.inputGiB, f.tarvel.seconds, f.tarvel.peakMiB, f.pffexport.seconds, f.pffexport.peakMiB,
                f.copy.seconds, f.tarvel.seconds / f.pffexport.seconds, f.tarvel.seconds / f.copy.seconds,
                f.tarvel.seconds / f.inputGiB,
                failed(f.tarvel) || failed(f.pffexport) || failed(f.copy) ? "  (A RUN FAILED)" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    bool fourGiB = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--4g")
            fourGiB = true;
        else if (arg.rfind("--benchmark_filter=", 0) == 0 &&
                 !std::regex_search("scale", std::regex(arg.substr(std::string("--benchmark_filter=").size()))))
            return 0;
    }
    const Shape hundredMiB{"100m", "40", "2000", "49152"};
    const Shape oneGiB{"1g", "40", "20000", "49152"};
    const Shape attachment{"100m-attachment", "1", "1", "104857600"};
    const Shape four{"4g", "40", "80000", "49152"};

    int status = 0;
    std::vector<std::pair<const Shape*, Figures>> results;
    for (const Shape* shape : {&oneGiB, &hundredMiB, &attachment}) {
        const fs::path input = store(*shape);
        if (input.empty()) {
            status = 1;
            continue;
        }
        results.emplace_back(shape, measure(input));
        print(shape->name, results.back().second);
    }
    if (fourGiB) {
        if (const fs::path input = store(four); !input.empty()) {
            results.emplace_back(&four, measure(input));
            print(four.name, results.back().second);
        } else {
            status = 1;
        }
    }
    if (!results.empty() && results.front().first == &oneGiB) {
        const Figures& one = results.front().second;
        for (const auto& [shape, f] : results)
            if (shape == &hundredMiB || shape == &four)
                std::printf("%s/1g time per GiB: %.2f\n", shape->name,
                            (f.tarvel.seconds / f.inputGiB) / (one.tarvel.seconds / one.inputGiB));
    }
    const WriteFigures write = measureAttachmentWrite(std::size_t(100) << 20);
    std::printf("store writing a 100 MiB attachment: %.0f MiB/s, dd %.0f MiB/s (store at %.0f%% of dd)\n",
                100.0 / write.storeSeconds, 100.0 / write.ddSeconds, 100.0 * write.ddSeconds / write.storeSeconds);
    for (const auto& [shape, f] : results) {
        if (shape == &attachment) {
            const double mib = 100.0;
            std::printf("100 MiB attachment: tarvel %.0f MiB/s, dd %.0f MiB/s (tarvel at %.0f%% of dd), peak %.0f MiB\n",
                        mib / f.tarvel.seconds, mib / f.copy.seconds, 100.0 * f.copy.seconds / f.tarvel.seconds,
                        f.tarvel.peakMiB);
        }
        if (f.tarvel.status != 0 || f.pffexport.status != 0 || f.copy.status != 0)
            status = 1;
    }
    return status;
}
