// Archive throughput against a plain copy of the same files on the same disk: a library of
// 1,000 pictures of about 200 KB exported into one archive and restored from it.
#include "io/zip/zip_file_writer.h"
#include "io/zip/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pinora;

namespace {

constexpr int pictureCount = 1000;
constexpr qsizetype pictureSize = 200 * 1024;

// The library, made once: incompressible bytes like a real JPEG.
struct Library {
    QTemporaryDir tmp;
    QString assets = tmp.filePath("assets");
    QStringList names;
    Library()
    {
        QDir().mkpath(assets);
        QRandomGenerator gen(1);
        QByteArray bytes(pictureSize, Qt::Uninitialized);
        for (int i = 0; i < pictureCount; ++i) {
            gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            const QString name = QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            QFile f(assets + u'/' + name);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            names << name;
        }
    }
    static Library& get()
    {
        static Library library;
        return library;
    }
};

// The yardstick: `cp -r` of the same folder.
void copyFolder(benchmark::State& state)
{
    Library& lib = Library::get();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), lib.assets, out.filePath("assets")});
        if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * pictureCount * pictureSize);
}

void exportArchive(benchmark::State& state)
{
    Library& lib = Library::get();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        ZipFileWriter writer(out.filePath("backup.zip"));
        if (!writer.open())
            state.SkipWithError("open failed");
        for (const QString& name : lib.names)
            if (!writer.addFile(QStringLiteral("assets/") + name, lib.assets + u'/' + name))
                state.SkipWithError("add failed");
        if (!writer.commit())
            state.SkipWithError("commit failed");
    }
    state.SetBytesProcessed(state.iterations() * pictureCount * pictureSize);
}

// The same archive without the final sync and rename, to tell disk flushing from our work.
void exportArchiveUnsynced(benchmark::State& state)
{
    Library& lib = Library::get();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        QFile file(out.filePath("backup.zip"));
        file.open(QIODevice::WriteOnly);
        ZipWriter writer(file);
        for (const QString& name : lib.names) {
            QFile source(lib.assets + u'/' + name);
            source.open(QIODevice::ReadOnly);
            if (!writer.addEntry(QStringLiteral("assets/") + name, source))
                state.SkipWithError("add failed");
        }
        if (!writer.finish())
            state.SkipWithError("finish failed");
    }
    state.SetBytesProcessed(state.iterations() * pictureCount * pictureSize);
}

void restoreArchive(benchmark::State& state)
{
    Library& lib = Library::get();
    QTemporaryDir archiveDir;
    const QString archive = archiveDir.filePath("backup.zip");
    {
        ZipFileWriter writer(archive);
        writer.open();
        for (const QString& name : lib.names)
            writer.addFile(QStringLiteral("assets/") + name, lib.assets + u'/' + name);
        writer.commit();
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        QDir().mkpath(out.filePath("assets"));
        state.ResumeTiming();
        auto entries = readZipFile(archive);
        if (!entries)
            state.SkipWithError("read failed");
        for (const ZipEntry& e : *entries) {
            QFile f(out.filePath(e.name()));
            if (!f.open(QIODevice::WriteOnly) || !e.readTo(f))
                state.SkipWithError("entry failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * pictureCount * pictureSize);
}

} // namespace

BENCHMARK(copyFolder)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(exportArchive)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(exportArchiveUnsynced)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(restoreArchive)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

BENCHMARK_MAIN();
