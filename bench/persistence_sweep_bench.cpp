// The asset sweep on a large library: what it costs the UI thread to gather every id the
// document, a full undo history and the clipboard still refer to, and a whole run with the
// listing of 10,000 stored files.
#include "document/board_store.h"
#include "document/node_factory.h"
#include "host/local_host_services.h"
#include "persistence/asset_references.h"
#include "persistence/asset_sweep.h"
#include "support/document_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace pinora;

namespace {

struct Library {
    BoardStore store;
    std::vector<std::pair<QString, QString>> images; // (board, card)
    QStringList assetIds;

    Library()
    {
        auto doc = bench::generateDocument();
        store.replaceState(doc.state);
        std::mt19937 rng(7);
        doc.state.nodesByBoard.forEach([&](const QString& board, const NodeList& list) {
            for (const NodePtr& n : list)
                if (n->type == NodeType::image)
                    images.emplace_back(board, n->id);
        });
        // Give every picture a proper asset, then a hundred one-card edits fill the history.
        for (const auto& [board, card] : images) {
            DataPatch p;
            p.assetId = std::optional<QString>(newId());
            assetIds << **p.assetId;
            store.updateNodeData(board, card, p);
        }
        store.clearHistory();
        for (int step = 0; step < 100; ++step) {
            const auto& [board, card] = images[rng() % images.size()];
            DataPatch p;
            p.assetId = std::optional<QString>(newId());
            assetIds << **p.assetId;
            store.updateNodeData(board, card, p);
        }
    }
};

Library& library()
{
    static Library lib;
    return lib;
}

void gatherReferencesWithAHundredSteps(benchmark::State& state)
{
    auto& lib = library();
    size_t found = 0;
    for (auto _ : state)
        found = referencedAssetIds(lib.store.state(), lib.store.history()).size();
    state.counters["referenced"] = double(found);
    state.counters["undoSteps"] = double(lib.store.history().past().size());
}
BENCHMARK(gatherReferencesWithAHundredSteps)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void sweepTenThousandStoredAssets(benchmark::State& state)
{
    auto& lib = library();
    QTemporaryDir tmp;
    const QString assetsDir = tmp.filePath("data/assets");
    QDir().mkpath(assetsDir);
    QStringList names;
    for (const auto& id : lib.assetIds)
        names << id + ".png";
    while (names.size() < 10000)
        names << newId() + ".jpg"; // nothing refers to these
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    std::chrono::milliseconds now{0};
    AssetStore assets(host, [&] { return now; });
    AssetSweep sweep(assets, [&] { return referencedAssetIds(lib.store.state(), lib.store.history()); });
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& name : names)
            QFile(assetsDir + "/" + name).open(QIODevice::WriteOnly);
        now += std::chrono::minutes(2);
        state.ResumeTiming();
        sweep.runNow();
    }
}
BENCHMARK(sweepTenThousandStoredAssets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
