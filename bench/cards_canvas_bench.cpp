// Canvas costs with the real card views, offscreen raster at 1280 x 820: one frame of 2,000
// cards (notes with lists and marks, titles, board tiles), one frame of a 10,000-card board with
// about 100 on screen, opening a 2,000-card board, and one pan step.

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

constexpr int kWidth = 1280;
constexpr int kHeight = 820;

NodePtr card(int i, Point p, const QString& now, const QString& childBoard)
{
    NewNode r;
    r.id = newId();
    r.position = p;
    r.timestamp = now;
    DataPatch d;
    switch (i % 3) {
    case 0:
        r.type = NodeType::text;
        r.width = 220;
        d.html = QStringLiteral(
                     "<h2>Note %1</h2><ul><li><p>first <strong>point</strong></p></li><li><p>second "
                     "<em>point</em> with <s>old</s> <u>words</u></p></li></ul><p>More text to wrap.</p>")
                     .arg(i);
        break;
    case 1:
        r.type = NodeType::title;
        r.width = 220;
        d.html = QStringLiteral("<p>Title <strong>%1</strong></p>").arg(i);
        break;
    default:
        r.type = NodeType::board;
        r.width = 220;
        r.height = 112;
        r.boardId = childBoard;
        break;
    }
    r.data = d;
    return *createNode(r);
}

// A board of count cards on a grid spacing apart, and one child board every tile opens.
State gridDocument(int count, int columns, Point spacing)
{
    const QString now = nowTimestamp();
    State s = initialState(liveContext());
    const QString home = s.rootBoardId;
    auto child = std::make_shared<Board>();
    child->id = newId();
    child->name = QStringLiteral("Child board with a long name");
    child->parentBoardId = home;
    child->createdAt = child->updatedAt = now;
    child->color = QStringLiteral("#a97cf6");
    s.boards = s.boards.set(child->id, child);
    std::vector<NodePtr> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back(card(i, {(i % columns) * spacing.x, (i / columns) * spacing.y}, now, child->id));
    s.nodesByBoard = s.nodesByBoard.set(home, NodeList::fromVector(std::move(nodes)));
    return s;
}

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
    Canvas c(gridDocument(2000, 50, {256, 205}));
    c.view->setLiveViewport({0, 0, 0.1});
    c.settle(); // warm the glyph caches
    for (auto _ : state)
        c.render();
    state.counters["cards"] = c.view->cardViewCount();
}
BENCHMARK(BM_FrameOf2000Cards)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FrameOf100Of10000Cards(benchmark::State& state)
{
    // 100 columns x 100 rows 300 x 200 apart; at zoom 1 the view shows about 5 x 5... so zoom
    // to 0.5: 9 x 9 to 10 x 10 cards on screen.
    Canvas c(gridDocument(10000, 100, {300, 200}));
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
    State s = gridDocument(2000, 50, {256, 205});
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
    State s = gridDocument(2000, 50, {256, 205});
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

void BM_PanStepOn2000Cards(benchmark::State& state)
{
    Canvas c(gridDocument(2000, 50, {256, 205}));
    c.view->setLiveViewport({0, 0, 0.3});
    c.settle();
    double x = 0;
    for (auto _ : state) {
        x -= 3;
        c.view->setLiveViewport({x, 0, 0.3});
        QApplication::processEvents(); // the repaint of the exposed strip
    }
}
BENCHMARK(BM_PanStepOn2000Cards)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
