// Drawing costs, offscreen raster at 1280 x 820: one pen move (its point recorded and the stroke's
// tail repainted) over a sketch of 200 strokes on a board of 300 drawing cards; one frame of
// those 300 cards; and saving the 200-stroke sketch into a card.

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/drawing/drawing_surface.h"
#include "cards/drawing/drawing_view.h"
#include "document/board_store.h"

#include "support/widgets_main.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace pinora;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 820;

// A wavy stroke of n points starting at (x, y).
Stroke wave(double x, double y, int n, double width)
{
    Stroke s{QStringLiteral("#2b2a27"), width, {}};
    for (int i = 0; i < n; ++i) {
        s.points.push_back(x + i * 3);
        s.points.push_back(y + std::sin(i * 0.3) * 12);
    }
    return s;
}

struct DrawingBoard {
    BoardStore store;
    DrawingMode mode{store};
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    QWidget window;
    CanvasView* view;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    // 300 drawing cards of 20 strokes of 50 points on a 20-column grid, the view at zoom 0.4.
    DrawingBoard()
    {
        registerCardViews(registry);
        registerDrawingView(registry, mode);
        const QString home = store.state().rootBoardId;
        for (int i = 0; i < 300; ++i) {
            DrawingData d;
            d.naturalWidth = 170;
            d.naturalHeight = 140;
            for (int k = 0; k < 20; ++k)
                d.strokes.push_back(wave(5, 10 + k * 6, 50, 2 + k % 3));
            AddNodeOptions o;
            o.width = 170;
            o.height = 140;
            o.focus = false;
            DataPatch patch;
            patch.strokes = d.strokes;
            patch.naturalWidth = d.naturalWidth;
            patch.naturalHeight = d.naturalHeight;
            o.data = patch;
            store.addNode(home, NodeType::drawing, {(i % 20) * 190.0 + 85, (i / 20) * 160.0 + 16}, o);
        }
        store.selectNodes(home, {});
        window.resize(kWidth, kHeight);
        view = new CanvasView(store, registry, theme, &window);
        view->setGeometry(0, 0, kWidth, kHeight);
        new DrawingSurface(mode, *view, &window);
        window.show();
        view->setLiveViewport({0, 0, 0.4});
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
    }
    void render()
    {
        QPainter p(&frame);
        view->viewport()->render(&p);
    }
    void move(QPointF p, Qt::MouseButtons buttons)
    {
        QMouseEvent e(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, buttons, {});
        QApplication::sendEvent(view->viewport(), &e);
    }
};

void BM_PenMoveOverABusySketch(benchmark::State& state)
{
    DrawingBoard b;
    b.mode.start();
    for (int k = 0; k < 200; ++k)
        b.mode.commitStroke(wave(k * 7.0, 200 + (k % 40) * 20, 100, 4));
    QWidget* surface = b.view->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 400), surface->mapToGlobal(QPointF(100, 400)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(surface, &press);
    double x = 100;
    for (auto _ : state) {
        x += 2;
        if (x > kWidth - 100)
            x = 100;
        b.move({x, 400 + std::sin(x * 0.05) * 40}, Qt::LeftButton);
        QApplication::processEvents(); // the repaint of the stroke's tail
    }
    state.counters["points"] = double(b.mode.current() ? b.mode.current()->points.size() / 2 : 0);
}
BENCHMARK(BM_PenMoveOverABusySketch)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FrameOf300DrawingCards(benchmark::State& state)
{
    DrawingBoard b;
    b.render(); // warm the caches
    for (auto _ : state)
        b.render();
    state.counters["cards"] = b.view->cardViewCount();
}
BENCHMARK(BM_FrameOf300DrawingCards)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SaveASketchOf200Strokes(benchmark::State& state)
{
    DrawingBoard b;
    for (auto _ : state) {
        state.PauseTiming();
        b.mode.start();
        for (int k = 0; k < 200; ++k)
            b.mode.commitStroke(wave(k * 7.0, 200 + (k % 40) * 20, 100, 4));
        state.ResumeTiming();
        b.mode.save(); // one card, one undo step
    }
}
BENCHMARK(BM_SaveASketchOf200Strokes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
