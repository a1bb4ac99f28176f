// Checklist costs, offscreen raster at 1280 x 820 on a board of 500 to-do cards of five items
// each (20 to a row, the view at zoom 0.4): making the card views as the board opens, one frame
// of them, and one key typed into an item's field (its row laid out again, the card repainted).

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "cards/todo/todo_view.h"
#include "document/board_store.h"
#include "document/node_factory.h"

#include "support/widgets_main.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pinora;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 820;
constexpr int kCards = 500;

struct TodoBoard {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    QWidget window;
    std::unique_ptr<CanvasView> view;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    QString first;

    TodoBoard()
    {
        registerCardViews(registry);
        const QString home = store.state().rootBoardId;
        for (int i = 0; i < kCards; ++i) {
            DataPatch patch;
            patch.items = std::vector<TodoItem>{};
            for (int k = 0; k < 5; ++k) {
                TodoItem item =
                    newTodoItem(QStringLiteral("Item %1 of list %2, with a few words").arg(k).arg(i));
                item.done = k % 3 == 0;
                patch.items->push_back(item);
            }
            AddNodeOptions o;
            o.focus = false;
            o.data = patch;
            const QString id =
                store.addNode(home, NodeType::todo, {(i % 20) * 290.0 + 130, (i / 20) * 230.0 + 16}, o);
            if (first.isEmpty())
                first = id;
        }
        store.selectNodes(home, {});
        window.resize(kWidth, kHeight);
        window.show();
    }
    void open()
    {
        view = std::make_unique<CanvasView>(store, registry, theme, &window);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->show();
        view->setLiveViewport({0, 0, 0.4});
    }
    void render()
    {
        QPainter p(&frame);
        view->viewport()->render(&p);
    }
};

void BM_OpenABoardOf500Checklists(benchmark::State& state)
{
    TodoBoard b;
    for (auto _ : state) {
        b.open();
        state.PauseTiming();
        b.view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenABoardOf500Checklists)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FrameOf500Checklists(benchmark::State& state)
{
    TodoBoard b;
    b.open();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    b.render(); // warm the caches
    for (auto _ : state)
        b.render();
    state.counters["cards"] = b.view->cardViewCount();
}
BENCHMARK(BM_FrameOf500Checklists)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_KeyTypedIntoAnItem(benchmark::State& state)
{
    TodoBoard b;
    b.open();
    auto* card = dynamic_cast<TodoView*>(b.view->cardView(b.first));
    card->editItem(card->items()[1].id, TodoView::Caret::end);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QTextEdit* field = card->editor();
    int typed = 0;
    for (auto _ : state) {
        // A letter, or after a while a Backspace, so the item keeps its length.
        const bool erase = ++typed % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
                        erase ? QString() : QStringLiteral("a"));
        QApplication::sendEvent(field, &press);
        QApplication::processEvents(); // the repaint
    }
}
BENCHMARK(BM_KeyTypedIntoAnItem)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
