// Restoring a backup of 1,000 pictures of 200 KB through the settings dialog: "Replace
// everything" is pressed in the running front end (offscreen, 1280 x 820) and the window is
// watched until the restore is done and the restored board has been drawn.
//
// The window draws what changes, as it always does: the progress, the status, then the restored
// board as the dialog closes. Two things make a frame late, and both are measured:
// - `paint_max_ms`: the longest the window took to draw itself (one update of its backing store,
//   whatever was dirty in it);
// - `frame_max_ms`: the longest time from a frame being due to the UI thread being free to make
//   it. A frame is due every 16 ms, on the schedule a precise timer keeps (the next one 16 ms
//   after the last, or 16 ms from now once a whole period has been missed), so anything that
//   holds the UI thread (a paint, a layout, the board swap) shows as lateness.
// Both must stay under 16 ms, as at 60 Hz a frame is shown at the next refresh. Between events
// the UI thread sleeps in its event loop as the application's does. `gap_max_ms` is the longest
// time between two due frames being served, and `settled_frame_ms` a frame of the whole window
// once everything has settled, for comparison. With PINORA_FRAME_TRACE set, each
// late frame and each slow paint is printed with monotonic times, to line up with a profile
// (`perf record -k CLOCK_MONOTONIC`). The wall time of the restore is the benchmark's time;
// medians over the repetitions are the figures to read.

#include "support/widgets_main.h"

#include "app/backup_section.h"
#include "app/front_end.h"
#include "app/settings_dialog.h"
#include "document/board_store.h"
#include "document/node_factory.h"
#include "document/settings.h"
#include "host/local_host_services.h"
#include "host/main_window.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_session.h"

#include "persistence/asset_store.h"
#include <QPushButton>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace pinora;

namespace {

constexpr int kPictures = 1000;
constexpr int kPictureBytes = 200 * 1024;

// Runs the event loop, asleep while nothing happens, until done() or the time-out.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// A noisy photograph-like JPEG, padded with its own bytes after the end marker to 200 KB, so
// every picture is a distinct file of that size that still decodes.
QByteArray picture(int index)
{
    static const QByteArray base = [] {
        QImage image(480, 360, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y,
                               qRgb((x + int(rng.bounded(60))) % 256, (y + int(rng.bounded(60))) % 256, 128));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        return bytes;
    }();
    QByteArray bytes = base;
    const QByteArray tag = QByteArray::number(index);
    while (bytes.size() < kPictureBytes)
        bytes += tag;
    bytes.truncate(kPictureBytes);
    return bytes;
}

// The backup to restore: one board holding the 1,000 image cards in a grid.
struct Backup {
    QTemporaryDir dir;
    QString zip = dir.filePath(QStringLiteral("pictures.zip"));

    Backup()
    {
        const QString data = dir.filePath(QStringLiteral("source"));
        LocalHostServices host({{BaseDirectory::AppData, data}});
        host.mkdir(QStringLiteral("assets"), true);
        AssetStore assets(host);
        BoardStore board;
        const QString home = board.state().rootBoardId;
        for (int i = 0; i < kPictures; ++i) {
            const QString id = newId();
            if (!assets.putSync(id, Blob{picture(i), QStringLiteral("image/jpeg")}))
                std::abort();
            AddNodeOptions o;
            o.focus = false;
            o.width = 280;
            o.height = 210;
            DataPatch data;
            data.assetId = id;
            data.naturalWidth = 480;
            data.naturalHeight = 360;
            o.data = data;
            board.addNode(home, NodeType::image, {double(i % 40) * 300, double(i / 40) * 240}, o);
        }
        if (!exportBackup(board.state(), Settings(), assets, zip))
            std::abort();
    }
};

// Times each update of the window's backing store: the update request is delivered from here,
// so its whole handling (every dirty widget painted, then flushed) lies between two readings.
class PaintTimer : public QObject {
public:
    PaintTimer(QWidget& window, std::function<void(const char*, qint64)> report)
        : m_window(window), m_report(std::move(report))
    {
        qApp->installEventFilter(this);
    }
    void stop() { qApp->removeEventFilter(this); }
    std::vector<double> spans;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_inside || watched != &m_window || event->type() != QEvent::UpdateRequest)
            return false;
        m_inside = true;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendEvent(watched, event);
        const qint64 span = clock.nsecsElapsed();
        m_inside = false;
        spans.push_back(double(span) / 1e6);
        m_report("slow paint", span);
        return true;
    }

private:
    QWidget& m_window;
    std::function<void(const char*, qint64)> m_report;
    bool m_inside = false;
};

double maxOf(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RestorePicturesWhileDrawing(benchmark::State& state)
{
    static Backup backup;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("data"));
        LocalHostServices host({{BaseDirectory::AppData, data},
                                {BaseDirectory::AppLocalData, data},
                                {BaseDirectory::AppConfig, tmp.filePath(QStringLiteral("config"))},
                                {BaseDirectory::AppCache, tmp.filePath(QStringLiteral("cache"))},
                                {BaseDirectory::AppLog, tmp.filePath(QStringLiteral("log"))}});
        MainWindow window(tmp.filePath(QStringLiteral("config/.window-state.json")));
        FrontEnd front(host, window);
        front.start();
        window.resize(1280, 820);
        window.show();
        SettingsDialog& dialog = *front.settingsDialog();
        dialog.open();
        BackupSession& session = dialog.backupSession();
        session.read(backup.zip);
        if (!waitFor([&] { return session.phase() == BackupSession::Phase::confirming; }, 60000)) {
            state.SkipWithError("the backup was not read");
            return;
        }
        waitFor([] { return false; }, 300); // the window settles

        constexpr qint64 kFrameNs = 16'000'000;
        const bool trace = qEnvironmentVariableIsSet("PINORA_FRAME_TRACE");
        const auto report = [trace](const char* what, qint64 spanNs) {
            if (!trace || spanNs <= kFrameNs)
                return;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double end = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
            std::fprintf(stderr, "%s %.6f %.6f %.1f ms\n", what, end - double(spanNs) / 1e9, end,
                         double(spanNs) / 1e6);
        };
        std::vector<double> frames, gaps;
        QElapsedTimer clock;
        clock.start();
        qint64 due = kFrameNs;
        qint64 lastStart = -1;
        QTimer frameTimer;
        frameTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&frameTimer, &QTimer::timeout, [&] {
            const qint64 start = clock.nsecsElapsed();
            const qint64 late = start - std::min(due, start);
            frames.push_back(double(late) / 1e6);
            report("late frame", late);
            if (lastStart >= 0)
                gaps.push_back(double(start - lastStart) / 1e6);
            lastStart = start;
            due += kFrameNs;
            if (due < start)
                due = start + kFrameNs;
        });
        PaintTimer paints(window, report);
        bool restored = false;
        QObject::connect(&session, &BackupSession::restored, [&] { restored = true; });
        frameTimer.start(16);
        state.ResumeTiming();

        dialog.backupSection()->replaceButton()->click();
        if (!waitFor([&] { return restored; }, 300000)) {
            state.SkipWithError("the restore did not finish");
            return;
        }
        state.PauseTiming();
        waitFor([] { return false; }, 1000); // the restored board is drawn
        frameTimer.stop();
        paints.stop();
        {
            // For comparison: a frame of the whole window once everything has settled.
            waitFor([] { return false; }, 2000);
            auto* canvas = window.findChild<QGraphicsView*>(QStringLiteral("canvas"));
            std::vector<double> idle;
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer t;
                t.start();
                canvas->viewport()->repaint();
                idle.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            state.counters["settled_frame_ms"] = median(idle);
        }
        state.counters["frame_max_ms"] = maxOf(frames);
        state.counters["frame_median_ms"] = median(frames);
        state.counters["gap_max_ms"] = maxOf(gaps);
        state.counters["paint_max_ms"] = maxOf(paints.spans);
        state.counters["paint_median_ms"] = median(paints.spans);
        state.counters["paints"] = double(paints.spans.size());
        state.counters["frames"] = double(frames.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestorePicturesWhileDrawing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
