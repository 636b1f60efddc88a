// Lookups and removals in the typed hash tables: the key is folded on every
// call, and a removal packs the table.

#include "foundation/containers/object_hashes.h"
#include "foundation/containers/value_hashes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QStringList keys(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QStringLiteral("Field_Name_%1").arg(i);
    return result;
}

void wideLookup(benchmark::State& state)
{
    const QStringList names = keys(static_cast<int>(state.range(0)));
    foundation::TWideStringIntegerHash hash;
    for (const QString& name : names)
        hash.Add(name, 1);
    // Taken from the middle, and in upper case so that it is found only if the table folds case:
    // with 16 names the probe is FIELD_NAME_8, with 4096 it is FIELD_NAME_2048.
    const QString probe = names.at(names.size() / 2).toUpper();
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(hash.Get(probe));
    // Checked once after the loop, so that the check adds nothing to the measured lookups.
    if (hash.Get(probe) != 1)
        state.SkipWithError("lookup missed");
}
BENCHMARK(wideLookup)->Arg(16)->Arg(4096);

void ansiLookup(benchmark::State& state)
{
    foundation::TStringObjectHash<int> hash;
    // All keys share this one address, and the check below compares the pointer, not the number 7.
    int value = 7;
    for (const QString& name : keys(static_cast<int>(state.range(0))))
        hash.Add(name.toUtf8(), &value);
    // Key 5 exists at both sizes, 16 and 4096, so the same probe serves each run.
    const QByteArray probe = QByteArrayLiteral("FIELD_NAME_5");
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(hash.Get(probe));
    if (hash.Get(probe) != &value)
        state.SkipWithError("lookup missed");
}
BENCHMARK(ansiLookup)->Arg(16)->Arg(4096);

// Add and delete the same number of keys (removal order: oldest first).
void addThenDelete(benchmark::State& state)
{
    const QStringList names = keys(static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        // A new table for each pass, so the time covers its construction, growth and destruction
        // as well as the adds and deletes. The names are built beforehand and stay out of it.
        foundation::TWideStringIntegerHash hash;
        for (const QString& name : names)
            hash.Add(name, 1);
        for (const QString& name : names)
            hash.Delete(name);
        if (hash.Count() != 0)
            state.SkipWithError("entries left");
    }
}
BENCHMARK(addThenDelete)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
