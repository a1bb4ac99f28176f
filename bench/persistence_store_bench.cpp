// What the UI thread pays to hand a large document to the writer.
#include "host/local_host_services.h"
#include "persistence/coalescing_writer.h"
#include "persistence/data_folder_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pinora;

namespace {

constexpr qsizetype tenMegabytes = 10 * 1024 * 1024;

struct Folder {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath("data")}}};
    DataFolderStore store{host};
    Folder() { store.open(); }
};

class BigDocument : public PendingDocument {
public:
    explicit BigDocument(QByteArray text) : m_text(std::move(text)) {}
    std::expected<QByteArray, QString> toJson() const override { return m_text; }

private:
    QByteArray m_text;
};

void setItemTenMegabytes(benchmark::State& state)
{
    Folder folder;
    const QByteArray text(tenMegabytes, 'x');
    for (auto _ : state)
        folder.store.setItem(DataFolderStore::boardKey, text);
    folder.store.waitForIdle();
}
BENCHMARK(setItemTenMegabytes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The board document's path: change -> coalescing writer -> store, serialised off the UI thread.
void handOverTenMegabyteDocument(benchmark::State& state)
{
    Folder folder;
    CoalescingWriter writer(folder.store);
    auto doc = std::make_shared<BigDocument>(QByteArray(tenMegabytes, 'x'));
    for (auto _ : state) {
        writer.setItem(DataFolderStore::boardKey, doc);
        writer.writePending();
    }
    folder.store.waitForIdle();
}
BENCHMARK(handOverTenMegabyteDocument)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
