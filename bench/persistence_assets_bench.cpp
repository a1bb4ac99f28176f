// Storing a large photo: decode, scale to 4096 on the long side, re-encode, write.
#include "host/local_host_services.h"
#include "persistence/import_operations.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pinora;

namespace {

QByteArray photo(int w, int h)
{
    // A gradient with detail, so the encoder and decoder do real work.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 60, 200));
    g.setColorAt(1, QColor(250, 140, 40));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 400; ++i)
        p.drawEllipse(QPoint((i * 7919) % w, (i * 104729) % h), 40 + i % 60, 30 + i % 50);
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "jpeg", 90);
    return out;
}

void storeImageOfALargeJpeg(benchmark::State& state)
{
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    QDir().mkpath(tmp.filePath("data/assets"));
    AssetStore assets(host);
    const QByteArray bytes = photo(6000, 3000);
    for (auto _ : state) {
        auto result = storeImageSync(assets, bytes, QStringLiteral("image/jpeg"));
        if (!result)
            state.SkipWithError(result.error().toUtf8().constData());
    }
}
BENCHMARK(storeImageOfALargeJpeg)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
