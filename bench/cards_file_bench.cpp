// File card costs, offscreen raster at 1280 x 820 and zoom 0.4 over 100 file cards showing 20
// PDFs of 50 pages and 20 text files from a real asset store: opening the board to its first
// frame (the previews are rendered and read afterwards, off the UI thread), opening it until
// every preview on screen has arrived, and one frame of a pan once they have.

#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "cards/file/file_library.h"
#include "cards/file/file_view.h"
#include "document/board_store.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include "support/widgets_main.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pinora;

namespace {

// The window, the view and the frame image all use this size, so each render fills the whole
// QImage.
constexpr int kWidth = 1280;
constexpr int kHeight = 820;
// 100 cards over 20 PDFs and 20 texts, so each stored file backs several cards: PDFs 0 to 9 back
// three cards each, PDFs 10 to 19 back two.
constexpr int kCards = 100;
constexpr int kPdfs = 20;
constexpr int kTexts = 20;
constexpr int kPages = 50;
constexpr double kZoom = 0.4;

// Builds a kPages-page A4 PDF in memory. Each page has a coloured band whose hue comes from the
// index and 40 lines of text naming the document, page and line. For example, index 3 gives hue
// 51.
QByteArray pdfOf(int index)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one device unit is one point, so the A4 page is about 595 x 842 and the 515-wide
    // band leaves 40 on each side.
    writer.setResolution(72);
    QPainter p(&writer);
    p.setFont(QFont(QStringLiteral("Inter"), 11));
    for (int page = 0; page < kPages; ++page) {
        // QPdfWriter starts with one page already open, so a new page is begun only before the
        // second and later pages.
        if (page > 0)
            writer.newPage();
        p.fillRect(QRect(40, 40, 515, 60), QColor::fromHsv((index * 17) % 360, 160, 200));
        for (int line = 0; line < 40; ++line)
            p.drawText(
                40, 130 + line * 16,
                QStringLiteral("Document %1, page %2, line %3: the quick brown fox jumps over the lazy dog")
                    .arg(index)
                    .arg(page + 1)
                    .arg(line + 1));
    }
    // Ends painting here so the finished PDF is in bytes when they are returned.
    p.end();
    return bytes;
}

// Appends numbered lines until the text reaches 8192 bytes. The last line can go past that, so
// each file is a little over 8 KiB.
QByteArray textOf(int index)
{
    QByteArray text;
    for (int line = 0; text.size() < 8192; ++line)
        text += "line " + QByteArray::number(line) + " of notes " + QByteArray::number(index) +
                ": some words that wrap across the card when the line runs long enough\n";
    return text;
}

// A folder of 20 stored PDFs and 20 stored text files, made once for every benchmark.
struct FileFolder {
    // Member order matters: host needs tmp's path and assets needs host. Destruction runs in
    // reverse, so the directory goes last.
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.path()}}};
    AssetStore assets{host};
    std::vector<StoredFile> stored;

    FileFolder()
    {
        host.mkdir(QStringLiteral("assets"), true);
        // The first kPdfs entries are PDFs and the texts follow; addFileCards relies on this order
        // when it picks files by index.
        for (int i = 0; i < kPdfs; ++i)
            stored.push_back(
                *storeFileAssetSync(assets, IncomingFile{QStringLiteral("report %1.pdf").arg(i),
                                                         QStringLiteral("application/pdf"), pdfOf(i)}));
        for (int i = 0; i < kTexts; ++i)
            stored.push_back(
                *storeFileAssetSync(assets, IncomingFile{QStringLiteral("notes %1.txt").arg(i),
                                                         QStringLiteral("text/plain"), textOf(i)}));
    }
};

// Built on first use and shared by all three benchmarks. That first use always happens outside a
// timed section.
FileFolder& folder()
{
    static FileFolder f;
    return f;
}

// 100 cards of 320 on a 10-column grid, PDFs and text files in turn.
void addFileCards(BoardStore& store)
{
    const QString home = store.state().rootBoardId;
    for (int i = 0; i < kCards; ++i) {
        // Even cards take PDF (i/2)%20 and odd cards take text 20+(i/2)%20. For example, i=0 gives
        // PDF 0, i=1 gives text 0 (slot 20), i=41 gives slot 20 again and i=42 gives PDF 1.
        const StoredFile& file =
            folder().stored[size_t(i % 2 == 0 ? (i / 2) % kPdfs : kPdfs + (i / 2) % kTexts)];
        AddNodeOptions o;
        o.focus = false;
        DataPatch d;
        d.assetId = std::optional<QString>(file.assetId);
        d.name = file.name;
        d.size = double(file.size);
        d.mime = file.mime;
        o.data = d;
        // Column i%10 is 340 apart and row i/10 is 300 apart; card 23 lands at (1060, 640).
        store.addNode(home, NodeType::file, {(i % 10) * 340.0 + 40, (i / 10) * 300.0 + 40}, o);
    }
    store.selectNodes(home, {});
}

// The board in a window, over its own asset store and file library (nothing rendered yet).
struct FileBoard {
    // A separate AssetStore over the folder's host, reading the same stored files.
    AssetStore assets{folder().host};
    NoticeStore notices;
    // Needs assets and notices, which are declared above it and so built first.
    FileLibrary files{assets, notices};
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    QWidget window;
    // Null until open(). It is parented to window, which deletes it when the board is destroyed.
    CanvasView* view = nullptr;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    FileBoard()
    {
        // The registry keeps &files. The window, and with it the view, is declared after the
        // library, so the view is torn down before files.
        registerFileView(registry, {&files, {}, {}});
        // The cards are in the store before open(), so the view is made over a full board.
        addFileCards(store);
    }
    void open()
    {
        window.resize(kWidth, kHeight);
        view = new CanvasView(store, registry, theme, &window);
        view->setGeometry(0, 0, kWidth, kHeight);
        window.show();
        view->setLiveViewport({0, 0, kZoom});
    }
    void render()
    {
        QPainter p(&frame);
        // Paints the visible cards into frame.
        view->viewport()->render(&p);
    }
    // Every card on screen has its preview.
    bool previewsShown() const
    {
        // The scene area the viewport shows. Only cards that intersect it must have their
        // previews.
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        for (const NodePtr& n : view->shownNodes()) {
            auto* card = dynamic_cast<FileView*>(view->cardView(n->id));
            if (!card || !shown.intersects(card->sceneBoundingRect()))
                continue;
            // A card is not ready while its availability is still being checked, or while a PDF
            // card lacks its page image or a text card lacks its text. Cards in any other band
            // count as ready.
            if (card->availability() == FileView::Availability::checking)
                return false;
            if (card->band() == FilePreview::pdf && card->pdfPage().isNull())
                return false;
            if (card->band() == FilePreview::text && !card->previewText())
                return false;
        }
        return true;
    }
    void settle()
    {
        // Each pass draws, so newly visible cards get painted, then gives queued results up to 5
        // ms. There is no time limit. The final render draws the last previews that arrived.
        while (!previewsShown()) {
            render();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        render();
    }
};

void BM_OpenBoardOf100FileCardsToItsFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        // Building the board (store, registry, 100 cards) is left out of the timing; only open()
        // and the first frame are measured.
        state.PauseTiming();
        auto board = std::make_unique<FileBoard>();
        state.ResumeTiming();
        board->open();
        board->render();
        // Teardown is also left out of the timing.
        state.PauseTiming();
        board.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBoardOf100FileCardsToItsFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_OpenBoardUntilEveryPreviewOnScreenIsShown(benchmark::State& state)
{
    // Holds the PDF cache size of the last repetition only.
    qint64 cached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto board = std::make_unique<FileBoard>();
        state.ResumeTiming();
        board->open();
        board->settle();
        state.PauseTiming();
        // Read before reset, because the library belongs to the board.
        cached = board->files.pdfs().cachedBytes();
        board.reset();
        state.ResumeTiming();
    }
    state.counters["pdf_cache_KiB"] = double(cached) / 1024;
    state.counters["pdf_cache_limit_KiB"] = double(PdfPreviews::kDefaultCacheBytes) / 1024;
}
BENCHMARK(BM_OpenBoardUntilEveryPreviewOnScreenIsShown)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One pan step of 40 px, back and forth, with every preview on screen in place.
void BM_PanFrameOf100FileCards(benchmark::State& state)
{
    // The board is opened and settled before the loop, so only the pan frames are timed.
    FileBoard board;
    board.open();
    board.settle();
    int step = 0;
    for (auto _ : state) {
        // Step 0 gives -40 and step 1 gives 0, so the view jumps between two positions and each
        // frame moves it by 40.
        const double dx = (step++ % 2 == 0) ? -40 : 0;
        board.view->setLiveViewport({dx, 0, kZoom});
        board.render();
    }
}
BENCHMARK(BM_PanFrameOf100FileCards)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
