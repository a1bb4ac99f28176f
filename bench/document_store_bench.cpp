// Board store costs on a large document: 10,000 cards over 500 boards, one board with 2,000.

#include "support/document_generator.h"

#include "document/board_store.h"
#include "document/selectors.h"
#include "document/snapshot.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

// Live heap bytes, for the memory cost of undo steps.
namespace {
// Live heap bytes. Relaxed ordering is enough, because only the totals are read.
std::atomic<long long> g_liveBytes{0};
}

// Replaces global new. A size of 0 still gets a distinct block. Failure throws bad_alloc. The
// usable size is counted rather than the requested one, so delete can subtract exactly the same
// amount.
void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_liveBytes.fetch_add((long long)malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}
// Null is a no-op. The block's usable size is subtracted before it is freed.
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    g_liveBytes.fetch_sub((long long)malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
// Sized deletes forward here, so they are counted too.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

using namespace pinora;

namespace {

// Generated once and shared by all timed benchmarks.
const bench::GeneratedDocument& document()
{
    static const bench::GeneratedDocument doc = bench::generateDocument();
    return doc;
}

// Up to count ids, starting at index from. Fewer are returned if the list ends first.
QStringList firstIds(const NodeList& list, int count, size_t from = 0)
{
    QStringList ids;
    for (size_t i = from; i < list.size() && ids.size() < count; ++i)
        ids << list[i]->id;
    return ids;
}

void BM_AddNode(benchmark::State& bm)
{
    const auto& doc = document();
    BoardStore store(doc.state);
    int n = 0;
    for (auto _ : bm) {
        // Every 200 additions the store is reset, outside the timing, so the big board stays
        // between 2,000 and 2,199 cards.
        if (++n % 200 == 0) {
            bm.PauseTiming();
            store.replaceState(doc.state);
            bm.ResumeTiming();
        }
        benchmark::DoNotOptimize(store.addNode(doc.bigBoardId, NodeType::text, {double(n), 50}));
    }
}
BENCHMARK(BM_AddNode)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UpdateNodeData(benchmark::State& bm)
{
    const auto& doc = document();
    BoardStore store(doc.state);
    const NodeList cards = nodesOf(doc.state, doc.bigBoardId);
    QString noteId;
    for (const NodePtr& n : cards)
        if (n->type == NodeType::text)
            noteId = n->id; // the last note: a lookup walks most of the list
    int n = 0;
    for (auto _ : bm) {
        DataPatch patch;
        // Alternating 18 and 20 makes every patch a real change.
        patch.fontSize = (++n % 2) ? 18 : 20;
        store.updateNodeData(doc.bigBoardId, noteId, patch);
    }
}
BENCHMARK(BM_UpdateNodeData)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One pointer move while dragging 20 selected cards on the 2,000-card board.
void BM_DragStep(benchmark::State& bm)
{
    const auto& doc = document();
    BoardStore store(doc.state);
    const NodeList cards = nodesOf(doc.state, doc.bigBoardId);
    // Cards 1500 to 1519.
    const QStringList dragged = firstIds(cards, 20, 1500);
    store.selectNodes(doc.bigBoardId, dragged);
    // Every move in the loop falls within this one gesture.
    store.beginGesture();
    double offset = 0;
    std::vector<NodeChange> changes;
    for (auto _ : bm) {
        // Building the change list is part of the step: the canvas does it per pointer move.
        offset += 1;
        changes.clear();
        for (int i = 0; i < dragged.size(); ++i)
            changes.push_back(NodeChange::move(dragged[i], {offset + i * 10, offset}, true));
        store.applyNodeChanges(doc.bigBoardId, changes);
    }
    store.endGesture();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UndoRedo(benchmark::State& bm)
{
    const auto& doc = document();
    BoardStore store(doc.state);
    const NodeList cards = nodesOf(doc.state, doc.bigBoardId);
    // One edit makes one undo step. Each iteration undoes and redoes it, so the state after each
    // iteration is the state after the edit.
    store.updateNodePosition(doc.bigBoardId, cards[1000]->id, {1, 2});
    for (auto _ : bm) {
        store.undo();
        store.redo();
    }
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Two states that differ in one card's data on the 2,000-card board.
void BM_SnapshotEquality(benchmark::State& bm)
{
    const auto& doc = document();
    const Snapshot a = snapshotOf(doc.state);
    const NodeList cards = nodesOf(doc.state, doc.bigBoardId);
    // A new Node and NodeData copied from card 1999. b reuses a's boards and replaces only that
    // one entry on the big board.
    auto edited = std::make_shared<Node>(*cards[1999]);
    edited->data = std::make_shared<const NodeData>(*edited->data);
    const Snapshot b{a.boards, a.nodesByBoard.set(doc.bigBoardId, cards.set(1999, edited))};
    for (auto _ : bm)
        benchmark::DoNotOptimize(snapshotsEqual(a, b));
}
BENCHMARK(BM_SnapshotEquality)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Heap held by 100 undo steps, each editing one card, against the document's own heap.
void historyMemory(benchmark::State& bm, bool bigBoardOnly)
{
    for (auto _ : bm) {
        // The document is measured from before generation, so docBytes is what it still holds once
        // the temporaries are freed.
        const long long start = g_liveBytes.load();
        // Kept on the heap so it outlives the store's scope and is freed explicitly afterwards.
        auto* doc = new bench::GeneratedDocument(bench::generateDocument());
        const long long docBytes = g_liveBytes.load() - start;
        {
            BoardStore store(doc->state);
            // A fixed seed gives the same boards and cards every run.
            std::mt19937 rng(5);
            // Taken after the store copies the state, so only the edits and their history are
            // counted.
            const long long before = g_liveBytes.load();
            for (int step = 0; step < 100; ++step) {
                const QString board =
                    bigBoardOnly ? doc->bigBoardId : doc->boardIds[rng() % doc->boardIds.size()];
                const NodeList cards = nodesOf(store.state(), board);
                DataPatch patch;
                patch.fontSize = 18;
                patch.html = QStringLiteral("<p>edited %1</p>").arg(step);
                const NodePtr card = cards[rng() % cards.size()];
                // Text and title cards get the data patch; any other card is moved instead. steps
                // reports how many undo steps were actually kept.
                if (card->type == NodeType::text || card->type == NodeType::title)
                    store.updateNodeData(board, card->id, patch);
                else
                    store.updateNodePosition(board, card->id, {double(step), double(step)});
            }
            const long long historyBytes = g_liveBytes.load() - before;
            bm.counters["doc_MiB"] = double(docBytes) / (1 << 20);
            bm.counters["history_KiB"] = double(historyBytes) / 1024;
            bm.counters["steps"] = double(store.history().past().size());
            // For example, a 2 MiB document with 200 KiB of history gives about 9.8%.
            bm.counters["overhead_pct"] = 100.0 * double(historyBytes) / double(docBytes);
        }
        delete doc;
    }
}
void BM_HistoryMemory_AnyBoard(benchmark::State& bm)
{
    historyMemory(bm, false);
}
void BM_HistoryMemory_BigBoard(benchmark::State& bm)
{
    historyMemory(bm, true);
}
// One iteration each: one generated document per benchmark.
BENCHMARK(BM_HistoryMemory_AnyBoard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryMemory_BigBoard)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The plain main is enough here, because no widgets are made.
BENCHMARK_MAIN();
