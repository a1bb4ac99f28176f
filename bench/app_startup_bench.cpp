// Start-up to the first painted frame with the generated 10,000-card document (500 boards, the
// open board holding 2,000 cards): stores, card-view registry, root view, first paint of the
// window at 1280 x 820, offscreen.

#include "support/document_generator.h"

#include "app/root_view.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "document/board_store.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pinora;

namespace {

void BM_StartToFirstFrame(benchmark::State& state)
{
    const bench::GeneratedDocument doc = bench::generateDocument();
    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        BoardStore store(doc.state);
        CardViewRegistry registry;
        registerCardViews(registry);
        theme::CanvasTheme theme;
        NoticeStore notices;
        RootView root(store, registry, theme, notices);
        root.resize(1280, 820);
        root.show();
        QPainter p(&frame);
        root.render(&p);
        p.end();
        state.PauseTiming();
        root.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
