// Image card costs, offscreen raster at 1280 x 820 over 300 image cards showing 30 different
// 1600 x 1200 pictures from a real asset store: one frame at zoom 0.4 and at zoom 1 once the
// pictures are decoded, one frame of the same cards hidden (blurred), and opening the board
// until every picture is decoded and drawn (the decoding runs on the thread pool).

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "cards/image/image_view.h"
#include "document/board_store.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include "support/widgets_main.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pinora;

namespace {

// Whether every card in view has its picture: cards out of view ask for theirs only when first
// drawn.
bool picturesInViewReady(const CanvasView& view)
{
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
    for (const NodePtr& n : view.shownNodes())
        if (auto* v = dynamic_cast<ImageView*>(view.cardView(n->id));
            v && v->sceneBoundingRect().intersects(shown) && v->loading() == ImageView::Loading::loading)
            return false;
    return true;
}

constexpr int kWidth = 1280;
constexpr int kHeight = 820;
constexpr int kCards = 300;
constexpr int kPictures = 30;

// A folder of 30 stored pictures, made once for every benchmark.
struct PictureFolder {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.path()}}};
    AssetStore assets{host};
    std::vector<ImageImportResult> stored;

    PictureFolder()
    {
        host.mkdir(QStringLiteral("assets"), true);
        for (int i = 0; i < kPictures; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            QPainter p(&image);
            p.fillRect(image.rect(), QColor::fromHsv(i * 11, 120, 220));
            for (int k = 0; k < 40; ++k)
                p.fillRect(k * 40, (k * 97) % 1200, 40, 200,
                           QColor::fromHsv((i * 11 + k * 7) % 360, 200, 160));
            p.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 90);
            stored.push_back(*storeImageSync(assets, bytes, QStringLiteral("image/jpeg")));
        }
    }
};

PictureFolder& folder()
{
    static PictureFolder f;
    return f;
}

// 300 cards of 160 x 120 on a 20-column grid, none selected.
void addImageCards(BoardStore& store, bool hidden)
{
    const QString home = store.state().rootBoardId;
    for (int i = 0; i < kCards; ++i) {
        const ImageImportResult& picture = folder().stored[size_t(i % kPictures)];
        AddNodeOptions o;
        o.width = 160;
        o.height = 120;
        o.focus = false;
        DataPatch d;
        d.assetId = std::optional<QString>(picture.assetId);
        d.naturalWidth = picture.naturalWidth;
        d.naturalHeight = picture.naturalHeight;
        d.hidden = hidden;
        o.data = d;
        store.addNode(home, NodeType::image, {(i % 20) * 180.0 + 80, (i / 20) * 140.0 + 16}, o);
    }
    store.selectNodes(home, {});
}

struct ImageBoard {
    BoardStore store;
    PictureLibrary pictures{folder().assets};
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    QWidget window;
    CanvasView* view;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    explicit ImageBoard(double zoom, bool hidden = false)
    {
        registerCardViews(registry);
        registerImageView(registry, {&pictures, {}});
        addImageCards(store, hidden);
        window.resize(kWidth, kHeight);
        view = new CanvasView(store, registry, theme, &window);
        view->setGeometry(0, 0, kWidth, kHeight);
        window.show();
        view->setLiveViewport({0, 0, zoom});
    }
    bool allReady() const { return picturesInViewReady(*view); }
    void settle()
    {
        // Cards ask for their picture when they are first drawn.
        while (!allReady()) {
            render();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    void render()
    {
        QPainter p(&frame);
        view->viewport()->render(&p);
    }
};

void frameBenchmark(benchmark::State& state, double zoom, bool hidden)
{
    ImageBoard b(zoom, hidden);
    b.settle();
    b.render(); // warm the caches (and make the blurred copies)
    for (auto _ : state)
        b.render();
}

void BM_FrameOf300ImageCardsAtZoom04(benchmark::State& state)
{
    frameBenchmark(state, 0.4, false);
}
void BM_FrameOf300ImageCardsAtZoom1(benchmark::State& state)
{
    frameBenchmark(state, 1, false);
}
void BM_FrameOf300HiddenImageCards(benchmark::State& state)
{
    frameBenchmark(state, 0.4, true);
}
BENCHMARK(BM_FrameOf300ImageCardsAtZoom04)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameOf300ImageCardsAtZoom1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameOf300HiddenImageCards)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A fresh picture cache each time: the 30 pictures are read, decoded and halved on the pool
// while the UI thread goes on; measured until the last card has its picture and a frame is drawn.
void BM_OpenBoardUntilEveryPictureIsShown(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A new asset store over the same folder: no decoded copies kept from earlier runs.
        AssetStore fresh(folder().host);
        state.ResumeTiming();
        BoardStore store;
        PictureLibrary pictures(fresh);
        CardViewRegistry registry;
        registerImageView(registry, {&pictures, {}});
        addImageCards(store, false);
        theme::CanvasTheme theme;
        QWidget window;
        window.resize(kWidth, kHeight);
        auto* view = new CanvasView(store, registry, theme, &window);
        view->setGeometry(0, 0, kWidth, kHeight);
        window.show();
        view->setLiveViewport({0, 0, 0.4});
        QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&frame);
        view->viewport()->render(&p);
        while (!picturesInViewReady(*view))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        view->viewport()->render(&p);
    }
}
BENCHMARK(BM_OpenBoardUntilEveryPictureIsShown)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
