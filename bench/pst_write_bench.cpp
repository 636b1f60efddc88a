// Writing mail stores through the messaging layer, as pstfill and the
// converter do (a commit every 500 messages): messages per second for small
// messages, in an empty folder and in one that already holds many; MB/s of
// attachment data beside a plain sequential write of the same bytes; and the
// peak memory of writing 100,000 messages into one folder.

#include "bench/pattern_data.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/ndb/file.h"
#include "testing/test_data.h"
#include "tools/pstfill/store_filler.h"
#include "tools/pstfill/synthetic_mail.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using pstfill::FillOptions;
using testing_support::TempDir;

constexpr std::uint64_t kAttachmentBytes = std::uint64_t{20} * 1024;
constexpr std::uint64_t kAttachmentMessages = 5000;  // 100 MiB of attachment data

FillOptions shape(const std::filesystem::path& file, std::uint64_t messages, std::uint64_t attachmentBytes)
{
    FillOptions o;
    o.output = file;
    o.messages = messages;
    o.attachmentBytes = attachmentBytes;
    return o;
}

// Arg: messages per store, all in one folder.
void SmallMessages(benchmark::State& state)
{
    const auto messages = static_cast<std::uint64_t>(state.range(0));
    for ([[maybe_unused]] auto _ : state) {
        TempDir dir;
        pstfill::fillStore(shape(dir / "small.pst", messages, 0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages));
}
BENCHMARK(SmallMessages)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: messages already in the folder. Adding the next 5,000 must cost the
// same whatever the folder holds.
void SmallMessagesIntoFullFolder(benchmark::State& state)
{
    constexpr std::uint64_t kAdded = 5000;
    const auto existing = static_cast<std::uint64_t>(state.range(0));
    TempDir dir;
    const auto file = dir / "full.pst";
    pstfill::fillStore(shape(file, existing, 0));
    const auto original = dir / "original.pst";
    std::filesystem::copy_file(file, original);
    const pstfill::MailShape mail{2, 0};
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        auto store = pst::messaging::Store::open(file);
        const auto folder = store->childFolders(store->ipmSubtree()).front();
        for (std::uint64_t n = 0; n < kAdded; ++n) {
            store->addMessage(folder, pstfill::syntheticMail(mail, n));
            if ((n + 1) % pstfill::kMessagesPerCommit == 0)
                store->commit();
        }
        store->commit();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kAdded));
}
BENCHMARK(SmallMessagesIntoFullFolder)->Arg(10)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes processed: the attachment data alone.
void AttachmentMessages(benchmark::State& state)
{
    std::uint64_t fileBytes = 0;
    for ([[maybe_unused]] auto _ : state) {
        TempDir dir;
        fileBytes = pstfill::fillStore(shape(dir / "attachments.pst", kAttachmentMessages, kAttachmentBytes)).fileBytes;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kAttachmentMessages));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAttachmentMessages * kAttachmentBytes));
    state.counters["file_MiB"] = static_cast<double>(fileBytes) / (1 << 20);
}
BENCHMARK(AttachmentMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message whose attachment holds as many bytes as PlainSequentialWrite
// writes, streamed into the store and committed (flushed): the store's own
// cost of attachment data, to set beside the plain write of the same bytes.
void OneStreamedAttachment(benchmark::State& state)
{
    const std::uint64_t total = kAttachmentMessages * kAttachmentBytes;
    TempDir dir;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(dir / "streamed.pst");
        state.ResumeTiming();
        bench::writeOneAttachmentStore(dir / "streamed.pst", total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(OneStreamedAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as AttachmentMessages' attachment data, written in blocks of
// a PST data block's size and flushed at the end, as the store flushes at
// commit. OneStreamedAttachment is to be read beside it.
void PlainSequentialWrite(benchmark::State& state)
{
    const std::uint64_t total = kAttachmentMessages * kAttachmentBytes;
    pst::Bytes chunk(8176, std::byte{0x5A});
    TempDir dir;
    for ([[maybe_unused]] auto _ : state) {
        // Removing the last file is no part of writing one.
        state.PauseTiming();
        std::filesystem::remove(dir / "plain.bin");
        state.ResumeTiming();
        pst::ndb::DiskFile file(dir / "plain.bin", pst::ndb::DiskFile::Mode::Create);
        for (std::uint64_t at = 0; at < total; at += chunk.size())
            file.write(at, pst::ByteSpan(chunk).first(
                               static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - at))));
        file.flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(PlainSequentialWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Small messages into one folder in a child process, whose peak resident set
// is then its own alone (ru_maxrss of wait4). The time per message must not
// grow with the folder: 10k, 100k and 1M side by side.
void PeakMemoryOneFolder(benchmark::State& state)
{
    const auto messages = static_cast<std::uint64_t>(state.range(0));
    double peakMiB = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TempDir dir;
        const auto file = dir / "peak.pst";
        const pid_t child = fork();
        if (child == 0) {
            try {
                pstfill::fillStore(shape(file, messages, 0));
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child writing the store failed");
            break;
        }
        peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        // The machine may be shared: the child's own CPU time compares across sizes where wall time cannot.
        auto secondsOf = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages));
    state.counters["peak_rss_MiB"] = peakMiB;
    state.counters["us_per_message"] = seconds * 1e6 / static_cast<double>(messages);
    state.counters["cpu_us_per_message"] = cpuSeconds * 1e6 / static_cast<double>(messages);
}
BENCHMARK(PeakMemoryOneFolder)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
