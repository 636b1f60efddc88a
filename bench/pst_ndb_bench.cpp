// Writing node data through the node database beside a plain sequential
// write of the same bytes to the same disk, and the memory the writer needs
// beyond the node it is given.

#include "platform/pst/ndb/write_transaction.h"
#include "testing/test_data.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace pst;
using namespace pst::ndb;

namespace {

constexpr std::size_t kTotalBytes = 256u << 20;

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

NodeContent nodeOf(std::size_t bytes, std::uint8_t fill)
{
    NodeContent content;
    for (std::size_t done = 0; done < bytes; done += kMaxBlockData)
        content.blocks.emplace_back(std::min(kMaxBlockData, bytes - done), static_cast<std::byte>(fill));
    return content;
}

void PlainSequentialWrite(benchmark::State& state)
{
    testing_support::TempDir dir;
    Bytes chunk(kMaxBlockData, std::byte{0x5A});
    for ([[maybe_unused]] auto _ : state) {
        DiskFile file(dir / "plain.bin", DiskFile::Mode::Create);
        std::uint64_t at = 0;
        for (std::size_t done = 0; done < kTotalBytes; done += chunk.size(), at += chunk.size())
            file.write(at, chunk);
        file.flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(PlainSequentialWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: node size in MiB; the same total is written as nodes of that size.
void NodeDataWrite(benchmark::State& state)
{
    testing_support::TempDir dir;
    const std::size_t nodeBytes = static_cast<std::size_t>(state.range(0)) << 20;
    const NodeContent node = nodeOf(nodeBytes, 0x5A);
    long rssBefore = peakRssKiB();
    for ([[maybe_unused]] auto _ : state) {
        DiskFile file(dir / "store.pst", DiskFile::Mode::Create);
        auto tx = WriteTransaction::create(file);
        for (std::size_t done = 0, i = 0; done < kTotalBytes; done += nodeBytes, ++i)
            tx->putNode(NodeId::make(NodeType::NormalMessage, 0x10001 + static_cast<std::uint32_t>(i)), NodeId{}, node);
        tx->commit();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
    // Peak memory the writer added beyond the process before it (the node is
    // allocated before the measurement starts).
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakRssKiB() - rssBefore) / 1024.0;
}
BENCHMARK(NodeDataWrite)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
