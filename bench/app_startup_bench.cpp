// Start-up as the user sees it, from a data folder holding the generated 10,000-card board
// document (version 6, 500 boards, the open board holding 2,000 cards) and a settings document:
// the one-instance lock, the window with its restored geometry (1280 x 820 by default), the
// front end opening the data folder, reading and migrating both documents into their stores,
// building the views, and the first painted frame of the window, offscreen.
//
// Wall time and the CPU time of the whole process (every thread) are reported; the median is
// the figure to read. The data folder is put back as it was between iterations, so each start
// reads the same files.

#include "support/document_generator.h"
#include "support/widgets_main.h"

#include "app/front_end.h"
#include "app/root_view.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "cards/card_views.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/settings.h"
#include "host/app_identity.h"
#include "host/instance_lock.h"
#include "host/local_host_services.h"
#include "host/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <expected>
#include <limits>
#include <memory>

using namespace pinora;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// A user's folders: the data folder with board.json and settings.json, and the config folder
// that keeps the window state.
struct UserFolders {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("data/com.pinora.app"));
    QString config = root.filePath(QStringLiteral("config/com.pinora.app"));
    QByteArray board = bench::generateBoardJson();
    QByteArray settings;

    UserFolders()
    {
        Settings s;
        s.canvasBackground = QStringLiteral("#f4f1ea");
        s.toolbarPosition = QStringLiteral("top");
        settings = settingsJson(s);
        QDir().mkpath(data);
        QDir().mkpath(config);
        reset();
    }
    // Back to the documents the benchmark starts from, whatever the last start wrote.
    void reset() const
    {
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        writeBytes(data + QStringLiteral("/board.json"), board);
        writeBytes(data + QStringLiteral("/settings.json"), settings);
    }
    std::map<BaseDirectory, QString> roots() const
    {
        return {{BaseDirectory::AppData, data},
                {BaseDirectory::AppLocalData, data},
                {BaseDirectory::AppConfig, config},
                {BaseDirectory::AppCache, root.filePath(QStringLiteral("cache"))},
                {BaseDirectory::AppLog, root.filePath(QStringLiteral("log"))}};
    }
};

// One run of the program on those folders, made in the order main() makes it and taken down
// in the reverse.
struct Session {
    LocalHostServices host;
    std::expected<InstanceLock, QString> lock;
    MainWindow window;
    FrontEnd front;

    explicit Session(const UserFolders& folders)
        : host(folders.roots()), lock(InstanceLock::acquire(host.resolveDirectory(BaseDirectory::AppData))),
          window(QDir(folders.config).filePath(identity::windowStateFileName)), front(host, window)
    {
    }
    // The window shown with its restored geometry, and its first frame painted.
    void showFirstFrame(QImage& frame)
    {
        window.restoreAndShow();
        // Layout and polish requests made while showing, then the frame itself.
        QCoreApplication::sendPostedEvents();
        QPainter p(&frame);
        window.render(&p);
    }
};

void BM_StartFromDataFolderToFirstFrame(benchmark::State& state)
{
    const UserFolders folders;
    QImage frame(identity::initialWidth, identity::initialHeight, QImage::Format_ARGB32_Premultiplied);
    size_t cards = 0, views = 0;
    for (auto _ : state) {
        auto session = std::make_unique<Session>(folders);
        if (!session->lock) {
            state.SkipWithError("the data folder is locked");
            break;
        }
        session->front.start();
        session->showFirstFrame(frame);

        state.PauseTiming();
        const State& loaded = session->front.boardStore().state();
        cards = nodesOf(loaded, loaded.currentBoardId).size();
        views = size_t(session->front.rootView()->canvas().cardViewCount());
        if (session->window.size() != QSize(identity::initialWidth, identity::initialHeight) ||
            cards != 2000) {
            state.SkipWithError("the window or the board is not what the benchmark expects");
            break;
        }
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        folders.reset();
        state.ResumeTiming();
    }
    // The open board's cards, and how many of them have a card view of their kind.
    state.counters["cards"] = double(cards);
    state.counters["views"] = double(views);
}
BENCHMARK(BM_StartFromDataFolderToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A document of a million cards over 500 boards (about 290 MB), the open board holding 2,000 of
// them: the time to the window's first frame (the document is still being read then) and, as
// "ready_ms", to the board on screen. Keys typed meanwhile are kept for the board. With the
// argument 1 the document is read before the window shows, as small ones are, for comparison.
void BM_MillionCardStartToFirstFrame(benchmark::State& state)
{
    static const UserFolders* folders = [] {
        auto* made = new UserFolders;
        made->board = bench::generateBoardJson(500, 1'000'000, 2000);
        made->reset();
        return made;
    }();
    QImage frame(identity::initialWidth, identity::initialHeight, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ready;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto session = std::make_unique<Session>(*folders);
        if (!session->lock) {
            state.SkipWithError("the data folder is locked");
            break;
        }
        bool loaded = false;
        QEventLoop waiting;
        QObject::connect(&session->front, &FrontEnd::ready, [&] {
            loaded = true;
            waiting.quit();
        });
        if (state.range(0) == 1)
            session->front.setLoadInBackgroundFrom(std::numeric_limits<qint64>::max());
        session->front.start();
        loaded = !session->front.loading();
        session->showFirstFrame(frame);

        state.PauseTiming();
        // Idle until the board is there, as the event loop of the program would be.
        if (!loaded) {
            QTimer::singleShot(600'000, &waiting, &QEventLoop::quit);
            waiting.exec();
        }
        ready.push_back(double(clock.elapsed()));
        const State& s = session->front.boardStore().state();
        if (!loaded || nodesOf(s, s.currentBoardId).size() != 2000) {
            state.SkipWithError("the board did not load as the benchmark expects");
            break;
        }
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        folders->reset();
        state.ResumeTiming();
    }
    std::sort(ready.begin(), ready.end());
    if (!ready.empty())
        state.counters["ready_ms"] = ready[ready.size() / 2];
    state.counters["MB"] = double(folders->board.size()) / 1048576;
}
BENCHMARK(BM_MillionCardStartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The views alone, from documents already in memory: how much of the above is the window's
// widgets and first paint.
void BM_ViewsOnlyToFirstFrame(benchmark::State& state)
{
    const bench::GeneratedDocument doc = bench::generateDocument();
    QImage frame(identity::initialWidth, identity::initialHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        BoardStore store(doc.state);
        CardViewRegistry registry;
        registerCardViews(registry);
        theme::CanvasTheme theme;
        NoticeStore notices;
        RootView root(store, registry, theme, notices);
        root.resize(identity::initialWidth, identity::initialHeight);
        root.show();
        QPainter p(&frame);
        root.render(&p);
        p.end();
        state.PauseTiming();
        root.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewsOnlyToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
