// A pan frame of the whole window over the 2,000-card board (offscreen raster, 1280 x 820,
// zoom 0.3, 3 px per step): the canvas with the header bar over it, once with the header's flat
// translucent colour and once with what lies under it blurred. The difference of the medians is
// what the blur costs a frame.

#include "support/card_grid.h"
#include "support/widgets_main.h"

#include "app/header_bar.h"
#include "app/root_view.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "document/board_store.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pinora;

namespace {

// Counts the header's paints, to show that every step really drew it.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_PanStepUnderTheHeader(benchmark::State& state, bool blur)
{
    BoardStore store(bench::gridDocument(2000, 50, {256, 205}));
    CardViewRegistry registry;
    registerCardViews(registry);
    theme::CanvasTheme theme;
    NoticeStore notices;
    RootView root(store, registry, theme, notices);
    root.resize(bench::kGridWidth, bench::kGridHeight);
    root.header().setBackdropBlur(blur);
    root.show();
    root.canvas().setLiveViewport({0, 0, 0.3});
    for (int i = 0; i < 200; ++i) // every put-off layout and the glyph caches settle
        QApplication::processEvents();
    PaintCounter counter;
    root.header().installEventFilter(&counter);
    double x = 0;
    for (auto _ : state) {
        x -= 3;
        root.canvas().setLiveViewport({x, 0, 0.3});
        QApplication::processEvents(); // the repaint of the window
    }
    state.counters["headerPaintsPerStep"] = double(counter.paints) / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_PanStepUnderTheHeader, flat, false)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PanStepUnderTheHeader, blurred, true)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
