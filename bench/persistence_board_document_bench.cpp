// Loading and saving board.json (10,000 cards over 500 boards), side by side with node's
// JSON.parse and JSON.stringify on the same file.
#include "document/board_reader.h"
#include "document/document_check.h"
#include "document/document_json.h"
#include "persistence/board_document.h"
#include "support/document_generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace pinora;

namespace {

struct Fixture {
    QTemporaryDir tmp;
    QString path = tmp.filePath("board.json");
    State initial = initialState(liveContext());
    State loaded;
    // node's wall-clock and CPU times per run, in ms (CPU counts all of node's threads).
    std::vector<double> nodeParseMs, nodeParseCpuMs;
    std::vector<double> nodeStringifyMs, nodeStringifyCpuMs;

    Fixture()
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bench::generateBoardJson());
        file.close();
        loaded = loadBoardDocument(readAll(), initial, {}, nowTimestamp()).state;
        runNode();
    }

    QByteArray readAll() const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // node parses and stringifies the same file 30 times each and reports every time in ms.
    void runNode()
    {
        static const char* script = R"(
const fs = require('fs');
const text = fs.readFileSync(process.argv[1], 'utf8');
const time = (f) => {
  const wall = process.hrtime.bigint(), cpu = process.cpuUsage();
  f();
  const used = process.cpuUsage(cpu);
  return [Number(process.hrtime.bigint() - wall) / 1e6, (used.user + used.system) / 1e3];
};
const parse = [], stringify = [];
let doc;
for (let i = 0; i < 30; i++) parse.push(time(() => { doc = JSON.parse(text); }));
for (let i = 0; i < 30; i++) stringify.push(time(() => JSON.stringify(doc)));
console.log(JSON.stringify({parse, stringify}));
)";
        QProcess node;
        node.start(QStringLiteral("node"), {QStringLiteral("-e"), QString::fromLatin1(script), path});
        if (!node.waitForFinished(120000) || node.exitCode() != 0) {
            std::fprintf(stderr, "node did not run: the node benchmarks are skipped\n");
            return;
        }
        const QJsonObject times = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
        for (const QJsonValue v : times[QStringLiteral("parse")].toArray()) {
            nodeParseMs.push_back(v[0].toDouble());
            nodeParseCpuMs.push_back(v[1].toDouble());
        }
        for (const QJsonValue v : times[QStringLiteral("stringify")].toArray()) {
            nodeStringifyMs.push_back(v[0].toDouble());
            nodeStringifyCpuMs.push_back(v[1].toDouble());
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Read the file, parse it and build the state, as the app does at start.
void loadBoardJson(benchmark::State& state)
{
    Fixture& f = fixture();
    state.counters["bytes"] = double(f.readAll().size());
    for (auto _ : state) {
        BoardLoad load = loadBoardDocument(f.readAll(), f.initial, {}, nowTimestamp());
        benchmark::DoNotOptimize(load.state.boards.size());
        // Freeing the loaded state is not part of loading.
        state.PauseTiming();
        load = BoardLoad();
        state.ResumeTiming();
    }
}
BENCHMARK(loadBoardJson)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

// Reading the records straight from the text, as loadBoardJson does for a clean current
// document, without reading the file or repairing the tree.
void readDirectOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const QByteArray text = f.readAll();
    for (auto _ : state) {
        auto read = readBoardDocumentDirect(text, f.initial);
        benchmark::DoNotOptimize(read->state.boards.size());
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(readDirectOnly)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

// The DOM parse alone (in place, full precision): the floor under the general path, which
// reads older and damaged documents.
void parseBoardJsonOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const QByteArray text = f.readAll();
    for (auto _ : state) {
        QByteArray buffer = text;
        buffer.detach();
        rapidjson::Document document;
        document.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(buffer.data());
        benchmark::DoNotOptimize(document.IsObject());
    }
}
BENCHMARK(parseBoardJsonOnly)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

// Building the records from a parsed document on the general path, and the tree repair pass, apart.
void buildStateOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    QByteArray text = f.readAll();
    rapidjson::Document document;
    document.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(text.data());
    for (auto _ : state) {
        ReadReport report;
        State built = readSavedState(document["state"], f.initial, report);
        benchmark::DoNotOptimize(built.boards.size());
        state.PauseTiming();
        built = State();
        state.ResumeTiming();
    }
}
BENCHMARK(buildStateOnly)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

void repairTreeOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QStringList repairs;
        auto repaired = repairTree(f.loaded, nowTimestamp(), repairs);
        benchmark::DoNotOptimize(repaired->boards.size());
    }
}
BENCHMARK(repairTreeOnly)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

// Serialise the saved fields, as the writer thread does for every write.
void saveBoardJson(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QByteArray text = boardDocumentJson(f.loaded);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(saveBoardJson)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

// node's own times, one per repetition, so the report's median sits beside ours.
void replay(benchmark::State& state, const std::vector<double>& samples, size_t& next)
{
    if (samples.empty()) {
        state.SkipWithError("node did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(samples[next++ % samples.size()] / 1000.0);
}
void nodeJsonParse(benchmark::State& state)
{
    static size_t next = 0;
    replay(state, fixture().nodeParseMs, next);
}
void nodeJsonStringify(benchmark::State& state)
{
    static size_t next = 0;
    replay(state, fixture().nodeStringifyMs, next);
}
BENCHMARK(nodeJsonParse)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly();
BENCHMARK(nodeJsonStringify)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const Fixture& f = fixture();
    std::printf(
        "node medians over 30 runs: JSON.parse %.2f ms (CPU %.2f ms), JSON.stringify %.2f ms (CPU %.2f ms)\n",
        median(f.nodeParseMs), median(f.nodeParseCpuMs), median(f.nodeStringifyMs),
        median(f.nodeStringifyCpuMs));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
