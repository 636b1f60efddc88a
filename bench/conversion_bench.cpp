// A whole conversion as one process (the tarvel program, OST or PST in, new
// PST out) beside libpff's `pffexport -m items` on the same input: wall time
// per run and the process's peak resident memory.
//
// Inputs: the largest real OST of the test files, and a synthetic store of
// about 1 GB made once by tools/pstfill into the temporary folder
// (tarvel-bench/synthetic.pst; TARVEL_BENCH_STORE names another file).
// Run from a Release build: build/release/bench/conversion_bench.
//
// The carry-over's share of a conversion, in process: reading every item's
// properties (with recipients and attachments) from the input, merging them
// onto an item as the writer does, and their byte form for the import server.

#include "bench/bench_process.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/source_properties.h"
#include "platform/rdo/session.h"
#include "testing/test_data.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::ProcessRun;
using bench::scratch;

fs::path largestRealOst()
{
    fs::path best;
    for (const char* name : {"pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"}) {
        const fs::path file = testing_support::ostTestData() / name;
        std::error_code ec;
        if (fs::exists(file, ec) && (best.empty() || fs::file_size(file) > fs::file_size(best)))
            best = file;
    }
    return best;
}

// About 1 GB: 40 folders, 20,000 mails each carrying a 48 KiB attachment.
fs::path syntheticStore()
{
    if (const char* named = std::getenv("TARVEL_BENCH_STORE"))
        return named;
    const fs::path file = scratch() / "synthetic.pst";
    if (fs::exists(file))
        return file;
    const fs::path pstfill = testing_support::builtProgram("pstfill");
    const fs::path partial = scratch() / "synthetic.pst.part";
    fs::remove(partial);
    const ProcessRun made = bench::runMeasured({pstfill.string(), partial.string(), "--folders", "40", "--messages",
                                                "20000", "--attachment-bytes", "49152", "--seed", "1"});
    if (made.status != 0)
        return {};
    fs::rename(partial, file);
    return file;
}

enum class Input { RealOst, Synthetic };

fs::path inputFile(Input input)
{
    return input == Input::RealOst ? largestRealOst() : syntheticStore();
}

void report(benchmark::State& state, const fs::path& input, double peak)
{
    state.counters["peak_MiB"] = peak;
    state.counters["input_MiB"] = double(fs::file_size(input)) / (1024.0 * 1024.0);
    state.SetLabel(input.filename().string());
}

void BM_TarvelConvert(benchmark::State& state, Input which)
{
    const fs::path input = inputFile(which);
    if (input.empty()) {
        state.SkipWithError("input missing (scripts/setup.sh, tools/pstfill)");
        return;
    }
    const fs::path program = testing_support::builtProgram("tarvel");
    const fs::path output = scratch() / "converted.pst";
    double peak = 0;
    for ([[maybe_unused]] auto _ : state) {
        fs::remove(output);
        const ProcessRun run = bench::runMeasured({program.string(), input.string(), output.string()});
        if (run.status != 0) {
            state.SkipWithError(("tarvel exited with " + std::to_string(run.status)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    fs::remove(output);
    report(state, input, peak);
}

void BM_PffexportItems(benchmark::State& state, Input which)
{
    const fs::path input = inputFile(which);
    if (input.empty()) {
        state.SkipWithError("input missing (scripts/setup.sh, tools/pstfill)");
        return;
    }
    const fs::path target = scratch() / "pffexport";
    double peak = 0;
    for ([[maybe_unused]] auto _ : state) {
        fs::remove_all(target.string() + ".export");
        const ProcessRun run = bench::runMeasured(
            {"pffexport", "-q", "-m", "items", "-t", target.string(), input.string()});
        if (run.status != 0) {
            state.SkipWithError(("pffexport exited with " + std::to_string(run.status)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    fs::remove_all(target.string() + ".export");
    report(state, input, peak);
}

// Every message below the folder, depth first, handed to visit.
template <typename Visit>
void forEachMessage(libpff_item_t* folder, Visit&& visit)
{
    engine::ErrorSlot error;
    int count = 0;
    if (libpff_folder_get_number_of_sub_messages(folder, &count, error.out()) == 1) {
        for (int i = 0; i < count; ++i) {
            libpff_item_t* message = nullptr;
            if (libpff_folder_get_sub_message(folder, i, &message, error.out()) == 1)
                visit(engine::PffItemPtr(message).get());
        }
    }
    if (libpff_folder_get_number_of_sub_folders(folder, &count, error.out()) == 1) {
        for (int i = 0; i < count; ++i) {
            libpff_item_t* sub = nullptr;
            if (libpff_folder_get_sub_folder(folder, i, &sub, error.out()) == 1)
                forEachMessage(engine::PffItemPtr(sub).get(), visit);
        }
    }
}

// Adds the time since `start` to `seconds` (when given).
class Stopwatch {
public:
    explicit Stopwatch(double* seconds) : m_seconds(seconds) {}
    ~Stopwatch()
    {
        if (m_seconds)
            *m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    double* m_seconds;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Makes libpff read the item's property table, as the converter's first
// read of a field (its subject) does anyway.
void touch(libpff_item_t* item)
{
    engine::ErrorSlot error;
    int sets = 0;
    libpff_item_get_number_of_record_sets(item, &sets, error.out());
}

// The item as the converter reads it, attachments' properties included;
// `seconds` gets the time spent on what only the carry-over reads: the
// property walks and the rows of the recipient table.
rdo::SourceItem readItem(libpff_item_t* message, double* seconds)
{
    rdo::SourceItem item;
    touch(message);
    {
        Stopwatch timed(seconds);
        item.properties = engine::readSourceProperties(message, 0);
        engine::ErrorSlot error;
        libpff_item_t* table = nullptr;
        if (libpff_message_get_recipients(message, &table, error.out()) == 1) {
            item.recipients = engine::readSourceRecipients(table);
            engine::PffItemDeleter{}(table);
        }
    }
    engine::ErrorSlot error;
    int count = 0;
    if (libpff_message_get_number_of_attachments(message, &count, error.out()) == 1) {
        for (int i = 0; i < count; ++i) {
            libpff_item_t* attachment = nullptr;
            if (libpff_message_get_attachment(message, i, &attachment, error.out()) != 1)
                continue;
            engine::PffItemPtr owned(attachment);
            touch(attachment);
            Stopwatch timed(seconds);
            item.attachments.push_back({engine::readSourceProperties(attachment, 0), {}});
        }
    }
    return item;
}

// The items of the input; `readSeconds`, when given, the time spent reading
// their properties beyond what a conversion reads anyway.
std::vector<rdo::SourceItem> readAllItems(const fs::path& input, benchmark::State* timed, double* readSeconds = nullptr)
{
    std::vector<rdo::SourceItem> items;
    engine::ErrorSlot error;
    libpff_file_t* file = nullptr;
    libpff_item_t* root = nullptr;
    if (libpff_file_initialize(&file, error.out()) == 1 &&
        libpff_file_open(file, input.c_str(), LIBPFF_OPEN_READ, error.out()) == 1 &&
        libpff_file_get_root_folder(file, &root, error.out()) == 1) {
        engine::PffItemPtr rootItem(root);
        forEachMessage(rootItem.get(),
                       [&](libpff_item_t* message) { items.push_back(readItem(message, readSeconds)); });
        libpff_file_close(file, nullptr);
    }
    if (file)
        libpff_file_free(&file, nullptr);
    if (timed)
        timed->counters["items"] = double(items.size());
    return items;
}

void BM_CarryOverRead(benchmark::State& state)
{
    const fs::path input = largestRealOst();
    if (input.empty()) {
        state.SkipWithError("input missing (scripts/setup.sh)");
        return;
    }
    for ([[maybe_unused]] auto _ : state) {
        double seconds = 0;
        benchmark::DoNotOptimize(readAllItems(input, &state, &seconds));
        state.SetIterationTime(seconds);
    }
}

void BM_CarryOverMerge(benchmark::State& state)
{
    const fs::path input = largestRealOst();
    if (input.empty()) {
        state.SkipWithError("input missing (scripts/setup.sh)");
        return;
    }
    const std::vector<rdo::SourceItem> items = readAllItems(input, &state);
    for ([[maybe_unused]] auto _ : state) {
        for (const rdo::SourceItem& source : items) {
            rdo::Item item(QStringLiteral("IPM.Note"));
            item.setSubject(QStringLiteral("written"));
            item.carryOver(source, rdo::SentState::FromSource);
            benchmark::DoNotOptimize(item);
        }
    }
}

void BM_CarryOverBytes(benchmark::State& state)
{
    const fs::path input = largestRealOst();
    if (input.empty()) {
        state.SkipWithError("input missing (scripts/setup.sh)");
        return;
    }
    const std::vector<rdo::SourceItem> items = readAllItems(input, &state);
    double bytes = 0;
    for ([[maybe_unused]] auto _ : state) {
        bytes = 0;
        for (const rdo::SourceItem& source : items) {
            const QByteArray wire = rdo::serialize(source);
            bytes += double(wire.size());
            benchmark::DoNotOptimize(rdo::deserialize(wire));
        }
    }
    state.counters["wire_KiB"] = bytes / 1024.0;
}

BENCHMARK(BM_CarryOverRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarryOverMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarryOverBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TarvelConvert, real_ost, Input::RealOst)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PffexportItems, real_ost, Input::RealOst)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_TarvelConvert, synthetic_1g, Input::Synthetic)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PffexportItems, synthetic_1g, Input::Synthetic)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
