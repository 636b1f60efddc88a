// Writing mail stores through the messaging layer, as pstfill and the
// converter do (a commit every 500 messages): messages per second for small
// messages, in an empty folder and in one that already holds many; MB/s of
// attachment data beside a plain sequential write of the same bytes; and the
// peak memory of writing 100,000 messages into one folder, and of one mail of
// 100,000 recipients or attachments fed to the store one at a time.

#include "bench/pattern_data.h"
#include "platform/mapi_tags/property_tags.h"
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
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// What a child process doing `work` took: its peak resident set, its own
// alone (ru_maxrss of wait4), and its CPU time, which compares across sizes
// on a shared machine where wall time cannot. Nullopt when it failed.
struct ChildRun {
    double peakMiB = 0;
    double cpuSeconds = 0;
};
std::optional<ChildRun> runInChild(const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    auto secondsOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return ChildRun{static_cast<double>(usage.ru_maxrss) / 1024.0,
                    secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime)};
}

// Small messages into one folder in a child process. The time per message
// must not grow with the folder: 10k, 100k and 1M side by side.
void PeakMemoryOneFolder(benchmark::State& state)
{
    const auto messages = static_cast<std::uint64_t>(state.range(0));
    ChildRun run;
    double seconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TempDir dir;
        const auto file = dir / "peak.pst";
        const std::optional<ChildRun> done = runInChild([&] { pstfill::fillStore(shape(file, messages, 0)); });
        if (!done) {
            state.SkipWithError("the child writing the store failed");
            break;
        }
        run = *done;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages));
    state.counters["peak_rss_MiB"] = run.peakMiB;
    state.counters["us_per_message"] = seconds * 1e6 / static_cast<double>(messages);
    state.counters["cpu_us_per_message"] = run.cpuSeconds * 1e6 / static_cast<double>(messages);
}
BENCHMARK(PeakMemoryOneFolder)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// `count` drafts made by `make`, handed to the store one at a time.
template <class Draft>
std::unique_ptr<pst::messaging::DraftFeed<Draft>> feedOf(std::size_t count, Draft (*make)(std::size_t))
{
    return std::make_unique<pst::messaging::DraftsOf<Draft>>([count, make, i = std::size_t{0}]() mutable {
        return i == count ? std::nullopt : std::optional<Draft>(make(i++));
    });
}

std::u16string numbered(std::u16string_view prefix, std::size_t i)
{
    const std::string n = std::to_string(i);
    return std::u16string(prefix) + std::u16string(n.begin(), n.end());
}

pst::messaging::RecipientDraft fedRecipient(std::size_t i)
{
    using pst::ltp::PropertyValue;
    pst::messaging::RecipientDraft r;
    r.properties.set(mapi::PidTagRecipientType, PropertyValue::integer32(1));
    r.properties.set(mapi::PidTagDisplayName, PropertyValue::string(numbered(u"Recipient ", i)));
    r.properties.set(mapi::PidTagAddressType, PropertyValue::string(u"SMTP"));
    r.properties.set(mapi::PidTagEmailAddress, PropertyValue::string(numbered(u"recipient", i) + u"@example.com"));
    r.properties.set(mapi::PidTagEntryId, PropertyValue::binary(pst::Bytes(60, std::byte{0x42})));
    return r;
}

pst::messaging::AttachmentDraft fedAttachment(std::size_t i)
{
    pst::messaging::AttachmentDraft a;
    a.properties.set(mapi::PidTagAttachLongFilename, pst::ltp::PropertyValue::string(numbered(u"part-", i)));
    a.data = pst::messaging::DataSource::ofBytes(pst::Bytes(16, std::byte{'x'}));
    return a;
}

// One mail of 100,000 recipients (Arg 0) or attachments (Arg 1), each fed to
// the store as it is written, in a child process: its peak resident set and
// that peak per element, which must stay a few hundred bytes.
void FedElementsPeakMemory(benchmark::State& state)
{
    constexpr std::size_t kElements = 100'000;
    const bool attachments = state.range(0) == 1;
    ChildRun run;
    for ([[maybe_unused]] auto _ : state) {
        TempDir dir;
        const std::optional<ChildRun> done = runInChild([&] {
            auto store = pst::messaging::Store::create(dir / "fed.pst", u"fed");
            const auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
            pst::messaging::MessageDraft draft;
            draft.properties.set(mapi::PidTagMessageClass, pst::ltp::PropertyValue::string(u"IPM.Note"));
            if (attachments)
                draft.moreAttachments = feedOf(kElements, &fedAttachment);
            else
                draft.moreRecipients = feedOf(kElements, &fedRecipient);
            store->addMessage(inbox, draft);
            store->commit();
        });
        if (!done) {
            state.SkipWithError("the child writing the store failed");
            break;
        }
        run = *done;
    }
    state.SetLabel(attachments ? "attachments" : "recipients");
    state.counters["peak_rss_MiB"] = run.peakMiB;
    state.counters["peak_bytes_per_element"] = run.peakMiB * 1024 * 1024 / static_cast<double>(kElements);
    state.counters["cpu_s"] = run.cpuSeconds;
}
BENCHMARK(FedElementsPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
