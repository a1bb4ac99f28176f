// Link card costs, offscreen raster at 1280 x 820 over 200 link cards: a frame and a pan step of
// cards showing previews with 1200 x 630 pictures (20 different ones) once the pictures are
// decoded, and the frames drawn while the 200 previews are fetched from a slow web server on
// this machine (every page takes 300 ms to arrive, its picture follows), six fetches at a time.

#include "../tests/host/http_test_server.h"

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "cards/link/link_preview_fetcher.h"
#include "cards/link/link_view.h"
#include "document/board_store.h"
#include "host/http_service.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include "support/widgets_main.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace pinora;

namespace {

// Window, view and frame share this size.
constexpr int kWidth = 1280;
constexpr int kHeight = 820;
// Card i uses picture i%20, so each picture backs ten cards.
constexpr int kCards = 200;
constexpr int kPictures = 20;

// A 1200 x 630 JPEG at quality 90: a base hue from i and 30 stripes, each 40 wide and 120 tall.
// For example, i=3 has base hue 51 and puts stripe 10 at x 400, y 340.
QByteArray jpeg(int i)
{
    QImage image(1200, 630, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv(i * 17 % 360, 120, 220));
    for (int k = 0; k < 30; ++k)
        p.fillRect(k * 40, (k * 97) % 630, 40, 120, QColor::fromHsv((i * 17 + k * 7) % 360, 200, 160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The 20 pictures are stored once. tmp, host and assets are built in that order and destroyed in
// reverse.
struct PictureFolder {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.path()}}};
    AssetStore assets{host};
    std::vector<ImageImportResult> stored;

    PictureFolder()
    {
        host.mkdir(QStringLiteral("assets"), true);
        for (int i = 0; i < kPictures; ++i)
            stored.push_back(*storeImageSync(assets, jpeg(i), QStringLiteral("image/jpeg")));
    }
};

// Shared by the three frame benchmarks and built outside any timed loop.
PictureFolder& folder()
{
    static PictureFolder f;
    return f;
}

Point placeOf(int i)
{
    // Ten columns 340 apart and rows 330 apart; card 25 lands at (1740, 700).
    return {(i % 10) * 340.0 + 40, (i / 10) * 330.0 + 40};
}

struct LinkBoard {
    BoardStore store;
    // Reads pictures from the shared folder's store.
    PictureLibrary pictures{folder().assets};
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    QWidget window;
    // Set in the constructor and parented to window, which deletes it.
    CanvasView* view;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    // The frame benchmarks pass no fetcher, because their cards already carry previews.
    LinkBoard(double zoom, LinkPreviewFetcher* previews = nullptr)
    {
        registerCardViews(registry);
        registerLinkView(registry, {&pictures, previews, {}});
        window.resize(kWidth, kHeight);
        view = new CanvasView(store, registry, theme, &window);
        view->setGeometry(0, 0, kWidth, kHeight);
        window.show();
        view->setLiveViewport({0, 0, zoom});
    }
    // Each card gets a complete LinkPreview whose picture is an already stored asset, so only the
    // picture has to be read and decoded.
    void addPreviews()
    {
        const QString home = store.state().rootBoardId;
        for (int i = 0; i < kCards; ++i) {
            const ImageImportResult& picture = folder().stored[size_t(i % kPictures)];
            LinkPreview p;
            p.title = QStringLiteral("A page about things, number %1, with a title of some length").arg(i);
            p.description =
                QStringLiteral("What the page says about itself in a sentence or two, long enough to "
                               "wrap over a few lines of the card.");
            p.imageAssetId = picture.assetId;
            p.imageWidth = picture.naturalWidth;
            p.imageHeight = picture.naturalHeight;
            p.fetchedAt = QStringLiteral("2026-01-01T00:00:00.000Z");
            AddNodeOptions o;
            o.focus = false;
            DataPatch d;
            d.url = QStringLiteral("https://news.example/story/%1").arg(i);
            d.preview = std::optional<LinkPreview>(p);
            o.data = d;
            store.addNode(home, NodeType::url, placeOf(i), o);
        }
        store.selectNodes(home, {});
    }
    // Unlike the file bench, this checks every shown link card, on screen or not.
    bool allReady() const
    {
        for (const NodePtr& n : view->shownNodes())
            if (auto* v = dynamic_cast<LinkView*>(view->cardView(n->id));
                v && v->pictureLoading() == LinkView::Loading::loading)
                return false;
        return true;
    }
    void settle()
    {
        // Waits without drawing, then drains another 20 event passes so queued work has landed
        // before the first frame.
        while (!allReady())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    void render()
    {
        QPainter p(&frame);
        view->viewport()->render(&p);
    }
};

// Setup, settling and one warm-up frame happen outside the timing; the loop times frames only.
void frameBenchmark(benchmark::State& state, double zoom)
{
    LinkBoard b(zoom);
    b.addPreviews();
    b.settle();
    b.render();
    for (auto _ : state)
        b.render();
}

void BM_FrameOf200LinkPreviewsAtZoom04(benchmark::State& state)
{
    frameBenchmark(state, 0.4);
}
void BM_FrameOf200LinkPreviewsAtZoom1(benchmark::State& state)
{
    frameBenchmark(state, 1);
}

// One pan step of 37 px and the frame it draws, across the whole board and back.
void BM_PanStepOver200LinkPreviews(benchmark::State& state)
{
    LinkBoard b(0.5);
    b.addPreviews();
    b.settle();
    b.render();
    // x bounces between about -1600 and 0 in steps of 37. After 44 steps x is -1628, so the step
    // turns positive; it turns back after passing 0. y follows at x/2, so the pan runs diagonally.
    double x = 0;
    double dx = -37;
    for (auto _ : state) {
        x += dx;
        if (x < -1600 || x > 0)
            dx = -dx;
        b.view->setLiveViewport({x, x / 2, 0.5});
        // Handles events the move queued, such as picture requests for newly shown cards, before
        // drawing.
        QApplication::processEvents();
        b.render();
    }
}

BENCHMARK(BM_FrameOf200LinkPreviewsAtZoom04)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameOf200LinkPreviewsAtZoom1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PanStepOver200LinkPreviews)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// 200 cards with addresses and no previews, all on the screen at zoom 0.3: frames (the events
// that arrived, then a drawing) until every preview is stored. Reported per frame: median, 95th
// percentile and worst, in milliseconds.
void BM_FramesWhile200PreviewsAreFetched(benchmark::State& state)
{
    // One iteration only: a new server, store and board every run.
    for (auto _ : state) {
        test::HttpTestServer server;
        const QByteArray picture = jpeg(3);
        for (int i = 0; i < kCards; ++i) {
            // Each page gives a title, a picture at img.example/<i>.jpg and an icon link.
            test::Answer page = test::Answer::page(
                QByteArray("<meta property=\"og:title\" content=\"Page ") + QByteArray::number(i) +
                "\"><meta property=\"og:image\" content=\"http://img.example/" + QByteArray::number(i) +
                ".jpg\"><link rel=\"icon\" href=\"http://img.example/icon.png\">");
            // With no length and ten 30 ms drips of one space, each page body keeps arriving for
            // about 300 ms.
            page.contentLength = false;
            page.drip = " ";
            page.dripMs = 30;
            page.dripCount = 10;
            server.route(QStringLiteral("news.example"), QStringLiteral("/story/%1").arg(i), page);
            // Every picture route serves the same jpeg(3) bytes.
            test::Answer image;
            image.headers = {{"Content-Type", "image/jpeg"}};
            image.body = picture;
            server.route(QStringLiteral("img.example"), QStringLiteral("/%1.jpg").arg(i), image);
        }
        // The icon route fails with 404, so every fetch also sees a failed icon request.
        server.route(QStringLiteral("img.example"), QStringLiteral("/icon.png"),
                     test::Answer::withStatus(404, "Not Found"));
        NetworkHttpService http;
        PreviewNetwork network;
        network.http = &http;
        // Requests go through the test server as a proxy, so the news.example and img.example
        // hosts are answered by the server.
        network.proxy = server.proxyUrl();
        // Every host resolves to the same fixed address. The answer is queued on the server's
        // object, so done runs later from the event loop, not inside the call.
        network.resolver = [&server](const QString&, std::function<void(ResolvedAddresses)> done) {
            QMetaObject::invokeMethod(
                &server, [done] { done(QList<QHostAddress>{QHostAddress(QStringLiteral("93.184.216.34"))}); },
                Qt::QueuedConnection);
        };
        // A new temporary store each run, so every preview and picture is fetched and stored anew.
        QTemporaryDir tmp;
        LocalHostServices host{{{BaseDirectory::AppData, tmp.path()}}};
        host.mkdir(QStringLiteral("assets"), true);
        AssetStore assets{host};
        std::vector<double> frames;
        {
            BoardStore store;
            // Refers to store, assets and network, all declared before it.
            LinkPreviewFetcher previews(store, assets, network);
            PictureLibrary pictures{assets};
            CardViewRegistry registry;
            registerCardViews(registry);
            registerLinkView(registry, {&pictures, &previews, {}});
            theme::CanvasTheme theme;
            QWidget window;
            window.resize(kWidth, kHeight);
            auto* view = new CanvasView(store, registry, theme, &window);
            view->setGeometry(0, 0, kWidth, kHeight);
            window.show();
            view->setLiveViewport({0, 0, 0.3});
            const QString home = store.state().rootBoardId;
            for (int i = 0; i < kCards; ++i) {
                AddNodeOptions o;
                o.focus = false;
                DataPatch d;
                // Plain http, matching the routes the server answers.
                d.url = QStringLiteral("http://news.example/story/%1").arg(i);
                o.data = d;
                // Packed so that all of them are in view at this zoom, previews overlapping.
                store.addNode(home, NodeType::url, {(i % 10) * 340.0 + 40, (i / 10) * 110.0 + 40}, o);
            }
            store.selectNodes(home, {});
            QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            // Reads the store, not the view. It stays true while any card on the root board has no
            // preview yet.
            const auto pending = [&] {
                for (const NodePtr& n : store.state().nodesByBoard.value(home))
                    if (!n->dataAs<UrlData>()->preview)
                        return true;
                return false;
            };
            QElapsedTimer total;
            total.start();
            // Capped at 120 s so the loop ends even if some previews never arrive; fetch_s reports
            // the total time taken.
            while (pending() && total.elapsed() < 120000) {
                QElapsedTimer t;
                t.start();
                // One event pass per frame. Its cost is counted in the frame, as the comment below
                // says.
                QApplication::processEvents();
                QPainter p(&frame);
                view->viewport()->render(&p);
                // Ending the painter inside the timed span makes the frame's time include all of
                // the drawing.
                p.end();
                // Everything the UI thread did since the last frame (the web server on this
                // machine included), then the drawing.
                frames.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            state.counters["fetch_s"] = double(total.elapsed()) / 1000;
        }
        // For inspection: prints frames over 16 ms. Their index counts the first frame, which is
        // removed below.
        if (qEnvironmentVariableIsSet("PINORA_BENCH_FRAMES"))
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i] > 16)
                    std::fprintf(stderr, "frame %zu of %zu: %.1f ms\n", i, frames.size(), frames[i]);
        // The first frame also lays out the 200 new cards and starts the network: reported apart.
        if (!frames.empty()) {
            state.counters["first_ms"] = frames.front();
            frames.erase(frames.begin());
        }
        // Sorted for the percentiles. With 100 frames left, the median is frames[50], p95 is
        // frames[95], and p99 is frames[99], which equals max.
        std::sort(frames.begin(), frames.end());
        if (!frames.empty()) {
            state.counters["frames"] = double(frames.size());
            state.counters["median_ms"] = frames[frames.size() / 2];
            state.counters["p95_ms"] = frames[frames.size() * 95 / 100];
            state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
            state.counters["max_ms"] = frames.back();
        }
    }
}
// One run, with no repetitions.
BENCHMARK(BM_FramesWhile200PreviewsAreFetched)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The widgets main provides the application the views need.
PINORA_WIDGETS_BENCHMARK_MAIN();
