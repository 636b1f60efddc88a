// Table and property context building: the cost of a row must not grow with
// the table, and building once lays out the whole table.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/ltp/table_context_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace pst;
using namespace pst::ltp;

namespace {

// A contents table of the usual shape: strings in the heap, fixed-size cells inline.
const std::vector<PropertyTag> kContentsColumns = {
    PropertyTag{0x0017, PropertyType::Integer32},
    mapi::PidTagMessageClass,
    mapi::PidTagSubject,
    PropertyTag{0x0039, PropertyType::Time},
    PropertyTag{0x0E06, PropertyType::Time},
    mapi::PidTagMessageFlags,
    mapi::PidTagMessageSize,
    mapi::PidTagLastModificationTime,
    PropertyTag{0x0E1B, PropertyType::Boolean},
    PropertyTag{0x0042, PropertyType::String},
};

SubnodeIdSource counter()
{
    auto next = std::make_shared<std::uint32_t>(0x100000);
    return [next] { return ((*next)++ << 5) | 0x1F; };
}

void addMessageRow(TableContextBuilder& b, std::uint32_t i)
{
    std::uint32_t id = (i << 5) | 4;
    b.addRow(id);
    b.setCell(id, mapi::PidTagLtpRowVer, PropertyValue::integer32(static_cast<std::int32_t>(i + 1)));
    b.setCell(id, mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
    b.setCell(id, mapi::PidTagSubject, PropertyValue::string(u"Quarterly report " + std::u16string(i % 20, u'x')));
    b.setCell(id, mapi::PidTagMessageFlags, PropertyValue::integer32(1));
    b.setCell(id, mapi::PidTagMessageSize, PropertyValue::integer32(static_cast<std::int32_t>(1000 + i % 5000)));
    b.setCell(id, mapi::PidTagLastModificationTime, PropertyValue::time(0x01D9000000000000ULL + i));
    b.setCell(id, PropertyTag{0x0042, PropertyType::String}, PropertyValue::string(u"Jane Doe"));
}

// Adding n rows and building the table once.
void BM_AddRowsAndBuild(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for ([[maybe_unused]] auto _ : state) {
        TableContextBuilder b(kContentsColumns, counter());
        for (std::uint32_t i = 0; i < n; ++i)
            addMessageRow(b, i);
        ndb::NodeContent content = b.build();
        benchmark::DoNotOptimize(content.blocks.data());
        state.PauseTiming();
        TableContext check(content);
        if (check.rowCount() != n)
            state.SkipWithError("wrong row count");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_AddRowsAndBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Adding 1,000 more rows to a table that already holds n: the per-row cost
// must be the same for every n.
void BM_AddRowsToFullTable(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    TableContextBuilder b(kContentsColumns, counter());
    // Room for the rows the timed loop adds, so that no doubling of the
    // table's arrays falls into the measured window.
    b.reserve(n + 2000000);
    for (std::uint32_t i = 0; i < n; ++i)
        addMessageRow(b, i);
    std::uint32_t next = n;
    for ([[maybe_unused]] auto _ : state) {
        for (int k = 0; k < 1000; ++k)
            addMessageRow(b, next++);
        state.PauseTiming();
        for (std::uint32_t i = next - 1000; i < next; ++i)
            b.removeRow((i << 5) | 4);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_AddRowsToFullTable)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(200);

// A message's property context of about 30 properties, one body in a subnode.
void BM_WritePropertyContext(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        PropertyContextBuilder b(counter());
        b.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
        b.set(mapi::PidTagSubject, PropertyValue::string(u"Quarterly report"));
        b.set(mapi::PidTagMessageFlags, PropertyValue::integer32(1));
        b.set(mapi::PidTagMessageSize, PropertyValue::integer32(12000));
        b.set(mapi::PidTagBody, PropertyValue::string(std::u16string(6000, u'b')));
        for (PropertyId id = 0x8000; id < 0x8018; ++id)
            b.set({id, PropertyType::Integer64}, PropertyValue::integer64(id));
        ndb::NodeContent content = b.build();
        benchmark::DoNotOptimize(content.blocks.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_WritePropertyContext);

}  // namespace

BENCHMARK_MAIN();
