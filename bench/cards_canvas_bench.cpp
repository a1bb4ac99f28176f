// Canvas costs with the real card views, offscreen raster at 1280 x 820: one frame of 2,000
// cards (notes with lists and marks, titles, board tiles), one frame of a 10,000-card board with
// about 100 on screen, opening a 2,000-card board, and one pan step.

#include "support/card_grid.h"
#include "support/document_generator.h"
#include "support/widgets_main.h"

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "document/board_store.h"
#include "document/node_factory.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pinora;

namespace {

constexpr int kWidth = bench::kGridWidth;
constexpr int kHeight = bench::kGridHeight;

struct Canvas {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<CanvasView> view;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    explicit Canvas(State s) : store(std::move(s))
    {
        registerCardViews(registry);
        view = std::make_unique<CanvasView>(store, registry, theme);
        view->resize(kWidth, kHeight);
        view->show();
        QApplication::processEvents();
    }
    void render()
    {
        QPainter p(&frame);
        view->viewport()->render(&p);
    }
    // Renders once and lets every put-off layout and size report finish, so timed frames show
    // the cards at their real sizes.
    void settle()
    {
        render();
        for (int i = 0; i < 200; ++i)
            QApplication::processEvents();
        render();
    }
};

void BM_FrameOf2000Cards(benchmark::State& state)
{
    // 50 x 40 cards fill the view at zoom 0.1.
    Canvas c(bench::gridDocument(2000, 50, {256, 205}));
    c.view->setLiveViewport({0, 0, 0.1});
    c.settle(); // warm the glyph caches
    for (auto _ : state)
        c.render();
    state.counters["cards"] = c.view->cardViewCount();
}
BENCHMARK(BM_FrameOf2000Cards)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same board at a zoom given in percent, the view's top-left at the board's: a frame with
// every card's drawing cached, and a frame right after a zoom step, when every card on screen
// draws itself again at the new scale.
void BM_FrameOf2000CardsAtZoom(benchmark::State& state)
{
    const double zoom = state.range(0) / 100.0;
    Canvas c(bench::gridDocument(2000, 50, {256, 205}));
    c.view->setLiveViewport({0, 0, zoom});
    c.settle();
    for (auto _ : state)
        c.render();
    state.counters["cards"] = c.view->cardViewCount();
}
BENCHMARK(BM_FrameOf2000CardsAtZoom)
    ->Arg(25)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ZoomStepOn2000Cards(benchmark::State& state)
{
    const double zoom = state.range(0) / 100.0;
    Canvas c(bench::gridDocument(2000, 50, {256, 205}));
    c.view->setLiveViewport({0, 0, zoom});
    c.settle();
    int step = 0;
    for (auto _ : state) {
        // Two nearby scales in turn, as a pinch passes through them.
        c.view->setLiveViewport({0, 0, zoom * (1 - 0.02 * (++step % 2))});
        c.render();
    }
}
BENCHMARK(BM_ZoomStepOn2000Cards)
    ->Arg(25)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FrameOf100Of10000Cards(benchmark::State& state)
{
    // 100 columns x 100 rows 300 x 200 apart; at zoom 1 the view shows about 5 x 5... so zoom
    // to 0.5: 9 x 9 to 10 x 10 cards on screen.
    Canvas c(bench::gridDocument(10000, 100, {300, 200}));
    c.view->setLiveViewport({-3000 * 0.5, -2000 * 0.5, 0.5});
    c.settle();
    for (auto _ : state)
        c.render();
}
BENCHMARK(BM_FrameOf100Of10000Cards)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Open2000CardBoardAgain(benchmark::State& state)
{
    State s = bench::gridDocument(2000, 50, {256, 205});
    const QString home = s.rootBoardId;
    // A second, empty board to switch from.
    auto empty = std::make_shared<Board>(**s.boards.find(home));
    empty->id = newId();
    empty->parentBoardId = home;
    s.boards = s.boards.set(empty->id, empty);
    s.currentBoardId = empty->id;
    Canvas c(s);
    // A visit first, so the cards carry their measured sizes as they do on a later visit.
    c.store.switchBoard(home);
    QApplication::processEvents();
    c.store.switchBoard(empty->id);
    for (auto _ : state) {
        c.store.switchBoard(home); // builds 2,000 card views
        state.PauseTiming();
        c.store.switchBoard(empty->id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open2000CardBoardAgain)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same, but every time as on the first visit after start: no card has a measured size yet,
// so every note and title lays its text out while the board opens.
void BM_Open2000CardBoardFirstVisit(benchmark::State& state)
{
    State s = bench::gridDocument(2000, 50, {256, 205});
    const QString home = s.rootBoardId;
    auto empty = std::make_shared<Board>(**s.boards.find(home));
    empty->id = newId();
    empty->parentBoardId = home;
    s.boards = s.boards.set(empty->id, empty);
    s.currentBoardId = empty->id;
    Canvas c(s);
    for (auto _ : state) {
        c.store.switchBoard(home);
        state.PauseTiming();
        c.store.replaceState(s);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open2000CardBoardFirstVisit)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Zoom in percent.
void BM_PanStepOn2000Cards(benchmark::State& state)
{
    const double zoom = state.range(0) / 100.0;
    Canvas c(bench::gridDocument(2000, 50, {256, 205}));
    c.view->setLiveViewport({0, 0, zoom});
    c.settle();
    double x = 0;
    for (auto _ : state) {
        x -= 3;
        c.view->setLiveViewport({x, 0, zoom});
        QApplication::processEvents(); // the repaint of the exposed strip
    }
}
BENCHMARK(BM_PanStepOn2000Cards)
    ->Arg(30)
    ->Arg(25)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
