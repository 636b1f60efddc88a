// The byte kernels that run over every block of a conversion: the block CRC
// by each kernel the processor has, and the compressible encoding's byte
// substitution, at the sizes of an index page, a few blocks' worth of data
// and a whole block. Bytes per second are the figures to compare.

#include "platform/checksum/crc.h"
#include "platform/pst/ndb/encoding.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

std::vector<std::byte> randomBytes(std::size_t n)
{
    std::mt19937 random(11);
    std::vector<std::byte> data(n);
    for (std::byte& b : data)
        b = static_cast<std::byte>(random());
    return data;
}

// Each CRC continues the one before, as a block's does not: the figure is the
// kernel's latency over the run, the cost a reader waits on.
void crc(benchmark::State& state, checksum::CrcKernel kernel)
{
    if (!checksum::crcKernelAvailable(kernel)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const std::vector<std::byte> data = randomBytes(static_cast<std::size_t>(state.range(0)));
    std::uint32_t value = 0;
    for ([[maybe_unused]] auto _ : state) {
        value = checksum::computeCrcBy(kernel, data, value);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void crcSizes(benchmark::internal::Benchmark* b)
{
    for (int n : {15, 40, 100, 496, 1000, 8176, 65536})
        b->Arg(n);
}
BENCHMARK_CAPTURE(crc, table, checksum::CrcKernel::Table)->Apply(crcSizes);
BENCHMARK_CAPTURE(crc, clmul128, checksum::CrcKernel::Clmul128)->Apply(crcSizes);
BENCHMARK_CAPTURE(crc, clmul256, checksum::CrcKernel::Clmul256)->Apply(crcSizes);
BENCHMARK_CAPTURE(crc, clmul512, checksum::CrcKernel::Clmul512)->Apply(crcSizes);

// Encoding a block into another buffer, as the writer does, and decoding one
// in place, as a reader does.
void permuteEncode(benchmark::State& state)
{
    const std::vector<std::byte> plain = randomBytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::byte> out(plain.size());
    for ([[maybe_unused]] auto _ : state) {
        pst::ndb::encodeData(pst::ndb::CryptMethod::Permute, 0, plain, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(permuteEncode)->Arg(40)->Arg(496)->Arg(8176);

void permuteDecode(benchmark::State& state)
{
    std::vector<std::byte> data = randomBytes(static_cast<std::size_t>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        pst::ndb::decodeData(pst::ndb::CryptMethod::Permute, 0, data);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(permuteDecode)->Arg(40)->Arg(496)->Arg(8176);

}  // namespace

BENCHMARK_MAIN();
