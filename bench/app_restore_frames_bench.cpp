// Restoring a backup of 1,000 pictures of 200 KB through the settings dialog while the window
// keeps drawing: "Replace everything" is pressed in the running front end (offscreen, 1280 x 820)
// and a 16 ms timer repaints the whole window until the restore is done and the restored board
// has been drawn. Reported per run: the median and the longest time between two frames
// (16 ms when nothing holds the UI thread up) and of the paints themselves; the wall time of
// the restore is the benchmark's time. Medians over the repetitions are the figures to read.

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
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace pinora;

namespace {

constexpr int kPictures = 1000;
constexpr int kPictureBytes = 200 * 1024;

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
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

struct Figures {
    double medianFrame = 0, maxFrame = 0, medianPaint = 0, maxPaint = 0;
};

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

        std::vector<double> frames, paints;
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        QTimer frameTimer;
        frameTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&frameTimer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                frames.push_back(double(now - last) / 1e6);
            window.repaint();
            const qint64 painted = clock.nsecsElapsed();
            paints.push_back(double(painted - now) / 1e6);
            last = now;
        });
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
        Figures f{median(frames), frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()),
                  median(paints), paints.empty() ? 0 : *std::max_element(paints.begin(), paints.end())};
        state.counters["frame_median_ms"] = f.medianFrame;
        state.counters["frame_max_ms"] = f.maxFrame;
        state.counters["paint_median_ms"] = f.medianPaint;
        state.counters["paint_max_ms"] = f.maxPaint;
        state.counters["frames"] = double(frames.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestorePicturesWhileDrawing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
