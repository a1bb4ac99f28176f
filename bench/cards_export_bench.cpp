// Exports: the generated 10,000-card / 500-board document as a folder of open files (JSON
// Canvas, Markdown, figures, pictures copied), and a board of 2,000 cards drawn by the card
// views into a 2x PNG (in bands: it is larger than one tile) and into a PDF. Each figure
// includes making the offscreen canvas and laying the cards out.

#include "support/document_generator.h"
#include "support/widgets_main.h"

#include "cards/export/board_picture.h"
#include "cards/export/figure_svg.h"
#include "document/node_factory.h"
#include "host/local_host_services.h"
#include "io/export/folder_export.h"
#include "persistence/asset_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace pinora;

namespace {

// The process's peak resident memory so far, in MiB: run one benchmark per process to read it.
double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

NodePtr gridCard(int i, const QString& now, const QString& childBoard)
{
    NewNode r;
    r.id = newId();
    // 50 cards to a row, 240 x 200 apart: a board of about 12,000 x 8,000 units.
    r.position = {double(i % 50) * 240, double(i / 50) * 200};
    r.timestamp = now;
    r.width = 220;
    DataPatch d;
    switch (i % 3) {
    case 0:
        r.type = NodeType::text;
        d.html =
            QStringLiteral("<h2>Note %1</h2><ul><li><p>first <strong>point</strong></p></li><li><p>second "
                           "<em>point</em></p></li></ul><p>More text to wrap.</p>")
                .arg(i);
        break;
    case 1:
        r.type = NodeType::title;
        d.html = QStringLiteral("<p>Title <strong>%1</strong></p>").arg(i);
        break;
    default:
        r.type = NodeType::board;
        r.height = 112;
        r.boardId = childBoard;
        break;
    }
    r.data = d;
    return *createNode(r);
}

State boardOf2000Cards()
{
    const ActionContext ctx = liveContext();
    State s = initialState(ctx);
    auto child = std::make_shared<Board>();
    child->id = newId();
    child->name = QStringLiteral("Inside");
    child->parentBoardId = s.rootBoardId;
    s.boards = s.boards.set(child->id, child);
    std::vector<NodePtr> cards;
    for (int i = 0; i < 2000; ++i)
        cards.push_back(gridCard(i, ctx.now, child->id));
    s.nodesByBoard = s.nodesByBoard.set(s.rootBoardId, NodeList::fromVector(std::move(cards)));
    return s;
}

void BM_FolderOf10000Cards(benchmark::State& state)
{
    const bench::GeneratedDocument doc = bench::generateDocument();
    QTemporaryDir tmp;
    // Every picture of the document is one small PNG on disk, copied once per asset.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(tmp.filePath("picture.png"));
    FolderExportSources sources;
    sources.assetFile = [file = tmp.filePath("picture.png")](const QString&) {
        return std::optional<QString>(file);
    };
    sources.figureSvg = &figureSvg;
    int run = 0;
    for (auto _ : state) {
        const QString out = tmp.filePath(QStringLiteral("out%1").arg(run++));
        const auto result = exportBoardFolder(doc.state, doc.bigBoardId, out, sources);
        if (!result)
            state.SkipWithError(result.error().toUtf8().constData());
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FolderOf10000Cards)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void pictureOf2000Cards(benchmark::State& state, PictureFormat format, int scale)
{
    const State s = boardOf2000Cards();
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.path()}}};
    AssetStore assets(host);
    PictureOptions options;
    options.format = format;
    options.scale = scale;
    for (auto _ : state) {
        BoardPicture picture(s, s.rootBoardId, assets);
        picture.settle();
        const auto written = picture.write(tmp.filePath("board") + pictureFormatExtension(format), options);
        if (!written) {
            state.SkipWithError(written.error().toUtf8().constData());
            break;
        }
        state.counters["bands"] = written->bands;
        state.counters["width"] = written->size.width();
        state.counters["height"] = written->size.height();
    }
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

void BM_Png2xOf2000Cards(benchmark::State& state)
{
    pictureOf2000Cards(state, PictureFormat::png, 2);
}
BENCHMARK(BM_Png2xOf2000Cards)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PdfOf2000Cards(benchmark::State& state)
{
    pictureOf2000Cards(state, PictureFormat::pdf, 1);
}
BENCHMARK(BM_PdfOf2000Cards)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
