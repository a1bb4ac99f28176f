// Dragging on a board of 2,000 cards: one drag step (snap, applyNodeChanges and the repaint of
// what moved) at 1280 x 820 offscreen, with a snap on every step and with nothing to snap to;
// and the snapping step alone when nothing snaps, which must not allocate guides.

#include "canvas/canvas_view.h"
#include "canvas/selection/card_drag.h"
#include "canvas/selection/snap_guide_store.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/node_factory.h"
#include "document/selectors.h"

#include "support/widgets_main.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pinora;

namespace {

// A plain card: the snapping costs are measured, not the card drawing.
class PlainCard : public CardView {
public:
    using CardView::CardView;
    QSizeF cardSize() const override { return {node()->width.value_or(200), node()->height.value_or(100)}; }

protected:
    void paintCard(QPainter& p, const QStyleOptionGraphicsItem*) override
    {
        p.fillRect(QRectF(QPointF(0, 0), cardSize()), Qt::white);
    }
};

struct Board {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<CanvasView> canvas;
    QString dragged;

    // 2,000 cards of 200 x 100 on a 50-column grid with gaps of 37 and 41 units, so that a
    // card dragged in the free band below them finds nothing within reach unless told to.
    Board()
    {
        const QString home = store.state().rootBoardId;
        std::vector<NodePtr> cards;
        const QString now = nowTimestamp();
        for (int i = 0; i < 2000; ++i) {
            NewNode r;
            r.id = newId();
            r.type = NodeType::text;
            r.position = {double(i % 50) * 237, double(i / 50) * 141};
            r.width = 200;
            r.height = 100;
            r.timestamp = now;
            cards.push_back(*createNode(r));
        }
        State s = store.state();
        s.nodesByBoard = s.nodesByBoard.set(home, NodeList::fromVector(std::move(cards)));
        store.replaceState(std::move(s));
        dragged = nodesOf(store.state(), home)[0]->id;
        for (int t = 0; t < kNodeTypeCount; ++t)
            registry.registerView(
                NodeType(t), [](const CardViewContext& c, const NodePtr& n) { return new PlainCard(c, n); });
        canvas = std::make_unique<CanvasView>(store, registry, theme);
        canvas->resize(1280, 820);
        canvas->setLiveViewport({0, 0, 1});
        canvas->show();
        QApplication::processEvents();
    }
};

void dragSteps(benchmark::State& state, bool snapping, bool repaint = true)
{
    Board b;
    SnapGuideStore guides;
    CardDrag drag(b.store, *b.canvas, guides);
    drag.setMarkerResolver([](const QPoint&) { return std::nullopt; });
    // Grab the first card at (100, 50) and move it along the row of cards (snapping to their
    // tops) or through the empty band between two rows (nothing in reach).
    drag.start({b.dragged}, {100, 50}, {});
    double x = 0;
    const double y = snapping ? 52 : 50 + 120;
    for (auto _ : state) {
        x += 1.5;
        if (x > 600)
            x = 0;
        drag.move({100 + x, y}, {});
        if (repaint)
            QApplication::processEvents(); // the repaint of what moved, as the event loop does it
    }
    drag.stop({100 + x, y});
}

void BM_DragStepSnapping(benchmark::State& state)
{
    dragSteps(state, true);
}
BENCHMARK(BM_DragStepSnapping)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DragStepNothingToSnap(benchmark::State& state)
{
    dragSteps(state, false);
}
BENCHMARK(BM_DragStepNothingToSnap)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same step without the repaint: the store and the canvas's own bookkeeping.
void BM_DragStepWithoutRepaint(benchmark::State& state)
{
    dragSteps(state, true, false);
}
BENCHMARK(BM_DragStepWithoutRepaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SnapStepNothingSnaps(benchmark::State& state)
{
    Board b;
    const NodeList cards = nodesOf(b.store.state(), b.store.state().rootBoardId);
    std::vector<SnapGuide> guides;
    guides.reserve(2);
    const SnapGuide* storage = guides.data();
    std::vector<NodeChange> changes(1);
    for (auto _ : state) {
        changes[0] = NodeChange{};
        changes[0].id = b.dragged;
        changes[0].position = Point{50, 121};
        snapChanges(cards, changes, 1, guides);
        benchmark::DoNotOptimize(changes.data());
    }
    if (!guides.empty() || guides.data() != storage)
        state.SkipWithError("guides were made or reallocated although nothing snapped");
}
BENCHMARK(BM_SnapStepNothingSnaps)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
