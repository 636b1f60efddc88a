// Reading and writing settings-sized and larger XML files, and the settings
// store's key lookups over them.

#include "foundation/xml/xml_ini_store.h"
#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include <benchmark/benchmark.h>

using namespace foundation;

namespace {

// keys elements, each with five values and a two-item list.
std::unique_ptr<TxmlNode> sampleTree(int keys)
{
    auto root = std::make_unique<TxmlNode>(QStringLiteral("Root"));
    for (int i = 0; i < keys; ++i) {
        TxmlNode* key = root->GetNode(QStringLiteral("Options\\Key%1").arg(i), true);
        // The ampersand and angle brackets must be escaped on writing and resolved on reading, so
        // both directions do that work. The number is i * v: key 3 gets 0, 3, 6, 9 and 12.
        for (int v = 0; v < 5; ++v)
            key->SetValues(QStringLiteral("Value%1").arg(v), QStringLiteral("text & <more> %1").arg(i * v));
        TxmlNode* list = key->Add(QStringLiteral("List"));
        list->Add(QStringLiteral("Item"))->SetValue(QStringLiteral("/home/user/Documents/mail.ost"));
        list->Add(QStringLiteral("Item"))->SetValue(QStringLiteral("/home/user/Documents/mail.pst"));
    }
    return root;
}

void BM_ReadXml(benchmark::State& state)
{
    // The tree is built and serialised before the loop, so only parsing is timed.
    const QByteArray bytes = TxmlWriter::toBytes(*sampleTree(static_cast<int>(state.range(0))));
    for ([[maybe_unused]] auto _ : state) {
        TxmlParser parser;
        parser.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(parser.Root());
        // Tested on each pass, since every pass has its own parser and result.
        if (parser.Damaged() || parser.Root()->Count() != 2)
            state.SkipWithError("the tree was read wrongly");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadXml)->Arg(100)->Arg(10000);

void BM_WriteXml(benchmark::State& state)
{
    const auto tree = sampleTree(static_cast<int>(state.range(0)));
    // Keeps the length from the last pass for the throughput figure; the tree does not change
    // between passes, so one length stands for all.
    qsizetype size = 0;
    for ([[maybe_unused]] auto _ : state) {
        const QByteArray bytes = TxmlWriter::toBytes(*tree);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_WriteXml)->Arg(100)->Arg(10000);

void BM_IniReadString(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    // Declared before the store laid over it, so it is destroyed after the store and outlives its
    // use.
    auto tree = sampleTree(keys);
    IXMLIniPtr ini = TXMLIni::CreateOverNode(*tree);
    // The key added last, Key99 of 100 or Key9999 of 10000: a search walking the keys in order has
    // its longest way to go.
    const QString path = QStringLiteral("Options\\Key%1").arg(keys - 1);
    for ([[maybe_unused]] auto _ : state) {
        // Reset on each pass, so an earlier success cannot hide a later failure. Opening the key
        // is timed together with reading the value, which for Key99 ends in 396, that is 99 * 4.
        bool opened = false;
        QString value;
        if (!ini->OpenKey(path, false, opened).ok() || !opened ||
            !ini->ReadString(QStringLiteral("Value4"), {}, value).ok() || value.isEmpty())
            state.SkipWithError("the last key was not found");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_IniReadString)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
