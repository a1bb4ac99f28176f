#include "cards/export/board_picture.h"

#include "canvas/canvas_view.h"
#include "canvas/dot_background.h"
#include "cards/card_views.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/drawing/drawing_view.h"
#include "cards/file/file_library.h"
#include "cards/file/file_view.h"
#include "cards/image/image_view.h"
#include "cards/image/picture_library.h"
#include "cards/link/link_view.h"
#include "document/card_geometry.h"
#include "io/export/png_stream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGraphicsScene>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSvgGenerator>
#include <QThreadPool>

#include <array>
#include <cmath>
#include <future>

namespace pinora {

namespace {

State boardShown(State state, const QString& boardId)
{
    state.currentBoardId = boardId;
    state.focusNodeId.reset();
    state.reveal.reset();
    state.dropTarget.reset();
    // Selection marks are the canvas's, not the board's.
    state.nodesByBoard =
        state.nodesByBoard.set(boardId, state.nodesByBoard.value(boardId).transform(
                                            [](const NodePtr& n) { return n->selected ? stripNode(n) : n; }));
    return state;
}

// Whether a card view (and the cards shown inside it) has what it draws.
bool cardSettled(CardView* view, const Node& node, const State& state)
{
    if (auto* image = qobject_cast<ImageView*>(view))
        return image->loading() != ImageView::Loading::loading;
    if (auto* link = qobject_cast<LinkView*>(view))
        return link->pictureLoading() != LinkView::Loading::loading &&
               link->iconLoading() != LinkView::Loading::loading;
    if (auto* file = qobject_cast<FileView*>(view))
        return file->availability() != FileView::Availability::checking && !file->pulsing();
    if (const auto* column = node.dataAs<ColumnData>()) {
        for (const NodePtr& item : state.nodesByBoard.value(column->boardId))
            if (CardView* shown = view->shownCardView(item->id); shown && !cardSettled(shown, *item, state))
                return false;
    }
    return true;
}

// PDF pages are rendered when a file card is first painted at a size; a picture is painted
// once, so it asks for them beforehand, at the finest scale an export draws.
void preparePreviews(CardView* view, const Node& node, const State& state)
{
    if (auto* file = qobject_cast<FileView*>(view))
        file->preparePdfAt(kMaxPictureScale);
    if (const auto* column = node.dataAs<ColumnData>())
        for (const NodePtr& item : state.nodesByBoard.value(column->boardId))
            if (CardView* shown = view->shownCardView(item->id))
                preparePreviews(shown, *item, state);
}

} // namespace

BoardPicture::BoardPicture(const State& state, const QString& boardId, AssetStore& assets)
    : m_store(boardShown(state, boardId))
{
    registerCardViews(m_registry);
    m_pictures = std::make_unique<PictureLibrary>(assets);
    registerImageView(m_registry, {m_pictures.get(), {}});
    // Stored previews only: an export fetches nothing.
    registerLinkView(m_registry, {m_pictures.get(), nullptr, {}});
    m_files = std::make_unique<FileLibrary>(assets, m_notices);
    registerFileView(m_registry, {m_files.get(), {}, {}});
    m_drawing = std::make_unique<DrawingMode>(m_store);
    registerDrawingView(m_registry, *m_drawing);
    m_canvas = std::make_unique<CanvasView>(m_store, m_registry, m_theme);
    m_canvas->resize(1280, 820);
}

BoardPicture::~BoardPicture()
{
    // The views read the stores and libraries: they go first.
    m_canvas.reset();
}

void BoardPicture::prepare()
{
    const State& s = m_store.state();
    for (const NodePtr& node : m_canvas->shownNodes())
        if (CardView* view = m_canvas->cardView(node->id))
            view->completeLayout();
    QCoreApplication::sendPostedEvents();
    for (const NodePtr& node : m_canvas->shownNodes())
        if (CardView* view = m_canvas->cardView(node->id))
            preparePreviews(view, *node, s);
}

bool BoardPicture::settled() const
{
    const State& s = m_store.state();
    for (const NodePtr& node : m_canvas->shownNodes())
        if (CardView* view = m_canvas->cardView(node->id); view && !cardSettled(view, *node, s))
            return false;
    return true;
}

bool BoardPicture::settle(int timeoutMs)
{
    prepare();
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QThreadPool::globalInstance()->waitForDone(20);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (!settled() && !deadline.hasExpired());
    // Last layouts after the pictures came in.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return settled();
}

std::optional<QRectF> BoardPicture::area(const QStringList& nodeIds) const
{
    std::optional<QRectF> bounds;
    for (const NodePtr& node : m_canvas->shownNodes()) {
        if (!nodeIds.isEmpty() && !nodeIds.contains(node->id))
            continue;
        const CardView* view = m_canvas->cardView(node->id);
        if (!view)
            continue;
        const QRectF box(view->pos(), view->cardSize());
        bounds = bounds ? bounds->united(box) : box;
    }
    if (!bounds)
        return std::nullopt;
    // Whole canvas units: cards laid out to fractional heights would otherwise make a picture at
    // twice the scale a pixel short of twice the size, and set the cards off the pixel grid.
    const QRectF whole(QPointF(std::floor(bounds->left()), std::floor(bounds->top())),
                       QPointF(std::ceil(bounds->right()), std::ceil(bounds->bottom())));
    return whole.adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin, kPictureMargin);
}

void BoardPicture::showOnly(const QStringList& nodeIds)
{
    for (QGraphicsItem* item : m_canvas->scene()->items()) {
        // Drawn straight onto the target: a cached pixmap would turn text and vectors into pixels.
        item->setCacheMode(QGraphicsItem::NoCache);
    }
    for (const NodePtr& node : m_canvas->shownNodes())
        if (CardView* view = m_canvas->cardView(node->id))
            view->setVisible(nodeIds.isEmpty() || nodeIds.contains(node->id));
}

void BoardPicture::paint(QPainter& p, const QRectF& target, const QRectF& source,
                         const PictureOptions& options) const
{
    p.fillRect(target, options.canvas.isValid() ? options.canvas : m_theme.canvas());
    if (options.grid) {
        // The canvas's dots: on multiples of the grid spacing in canvas units.
        p.save();
        p.setClipRect(target);
        p.translate(target.topLeft());
        p.scale(target.width() / source.width(), target.height() / source.height());
        p.translate(-source.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(options.gridColor.isValid() ? options.gridColor : m_theme.grid());
        const double step = DotBackground::kGridSpacing;
        const double r = DotBackground::kDotSize / 2;
        for (double x = std::floor(source.left() / step) * step; x <= source.right(); x += step)
            for (double y = std::floor(source.top() / step) * step; y <= source.bottom(); y += step)
                p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    }
    m_canvas->scene()->render(&p, target, source, Qt::IgnoreAspectRatio);
}

std::expected<PictureExport, QString> BoardPicture::write(const QString& path, const PictureOptions& options,
                                                          const PictureProgress& progress,
                                                          std::stop_token stop)
{
    auto writing = startWriting(path, options);
    if (!writing)
        return std::unexpected(writing.error());
    for (;;) {
        if (stop.stop_requested())
            return std::unexpected(pictureExportCancelled);
        const auto more = (*writing)->step();
        if (!more)
            return std::unexpected(more.error());
        if (progress)
            progress((*writing)->done(), (*writing)->total());
        if (!*more)
            return (*writing)->result();
    }
}

std::expected<std::unique_ptr<PictureWriting>, QString>
BoardPicture::startWriting(const QString& path, const PictureOptions& options)
{
    const std::optional<QRectF> source = area(options.nodeIds);
    if (!source)
        return std::unexpected(options.nodeIds.isEmpty()
                                   ? QStringLiteral("The board has no cards to export")
                                   : QStringLiteral("None of the chosen cards is on the board"));
    if (options.format == PictureFormat::png) {
        const int scale = std::clamp(options.scale, 1, kMaxPictureScale);
        const qint64 width = qint64(source->width()) * scale;
        const qint64 height = qint64(source->height()) * scale;
        if (width * height > (qint64(1) << 31))
            return std::unexpected(
                QStringLiteral("The board is too large for a PNG picture (%1 x %2 pixels); "
                               "export it as a PDF or SVG")
                    .arg(width)
                    .arg(height));
    }
    std::unique_ptr<PictureWriting> writing(new PictureWriting(*this, path, options, *source));
    if (!writing->m_file->open(QIODevice::WriteOnly))
        return std::unexpected(
            QStringLiteral("Could not write %1: %2").arg(path, writing->m_file->errorString()));
    return writing;
}

// The PNG's stream and the two band bitmaps that take turns: one is drawn here while the band
// before it is compressed on another thread. Fresh bitmaps would cost the drawing thread a
// page fault per 4 KiB. The stream is used by one thread at a time: a band is handed over only
// after the last one is in, and a bitmap is drawn into again only after the band it held is in.
struct PictureWriting::Png {
    Png(QIODevice& file, int w, int h, int scale) : stream(file, w, h), width(w), height(h), scale(scale) {}

    PngStream stream;
    int width;
    int height;
    int scale;
    // Bands of whole rows, at most kPictureTile high and 64 MiB each.
    int bandHeight = std::clamp(int((qint64(64) << 20) / (qint64(width) * 4)), 1, kPictureTile);
    int top = 0;
    std::array<QImage, 2> bitmaps;
    std::future<std::expected<void, QString>> writing;

    std::expected<void, QString> written()
    {
        return writing.valid() ? writing.get() : std::expected<void, QString>{};
    }
};

PictureWriting::PictureWriting(BoardPicture& picture, const QString& path, const PictureOptions& options,
                               QRectF source)
    : m_picture(picture), m_path(path), m_options(options), m_source(source),
      m_file(std::make_unique<QSaveFile>(path))
{
    m_picture.showOnly(options.nodeIds);
    if (options.format == PictureFormat::png) {
        const int scale = std::clamp(options.scale, 1, kMaxPictureScale);
        m_png =
            std::make_unique<Png>(*m_file, int(source.width()) * scale, int(source.height()) * scale, scale);
        m_result.size = QSize(m_png->width, m_png->height);
        m_result.bands = (m_png->height + m_png->bandHeight - 1) / m_png->bandHeight;
    }
}

PictureWriting::~PictureWriting()
{
    // The band in flight reads a bitmap and writes the file: it ends first. A file not committed
    // is dropped with its temporary name.
    if (m_png)
        (void)m_png->written();
    m_png.reset();
    m_file.reset();
    m_picture.showOnly({});
}

QString PictureWriting::failure(const QString& error) const
{
    return QStringLiteral("Could not write %1: %2").arg(m_path, error);
}

std::expected<bool, QString> PictureWriting::step()
{
    if (m_done == m_result.bands)
        return false;
    if (m_png)
        return stepPng();
    if (auto drawn = drawVector(); !drawn)
        return std::unexpected(drawn.error());
    m_done = 1;
    if (!m_file->commit())
        return std::unexpected(failure(m_file->errorString()));
    return false;
}

std::expected<bool, QString> PictureWriting::stepPng()
{
    Png& png = *m_png;
    const int rows = std::min(png.bandHeight, png.height - png.top);
    QImage& image = png.bitmaps[m_done % 2];
    if (image.height() != rows)
        image = QImage(png.width, rows, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        const QRectF bandSource(m_source.left(), m_source.top() + double(png.top) / png.scale,
                                double(png.width) / png.scale, double(rows) / png.scale);
        m_picture.paint(p, QRectF(0, 0, png.width, rows), bandSource, m_options);
    }
    if (auto previous = png.written(); !previous)
        return std::unexpected(failure(previous.error()));
    png.writing = std::async(std::launch::async, [&png, &image] { return png.stream.writeRows(image); });
    png.top += rows;
    ++m_done;
    if (m_done < m_result.bands)
        return true;
    if (auto last = png.written(); !last)
        return std::unexpected(failure(last.error()));
    if (auto finished = png.stream.finish(); !finished)
        return std::unexpected(failure(finished.error()));
    if (!m_file->commit())
        return std::unexpected(failure(m_file->errorString()));
    return false;
}

std::expected<void, QString> PictureWriting::drawVector()
{
    const QRectF& source = m_source;
    QPainter p;
    std::unique_ptr<QPdfWriter> pdf;
    QSvgGenerator svg;
    if (m_options.format == PictureFormat::pdf) {
        // One canvas unit is one CSS pixel, 1/96 inch; boards too large for a page are drawn at a
        // coarser resolution instead, so the painter always draws the cards at full size.
        const double longest = std::max(source.width(), source.height()) * 0.75;
        const int resolution =
            longest > kMaxPdfPagePoints ? int(std::ceil(96 * longest / kMaxPdfPagePoints)) : 96;
        const QSizeF points = source.size() * (72.0 / resolution);
        pdf = std::make_unique<QPdfWriter>(m_file.get());
        pdf->setCreator(QStringLiteral("Pinora"));
        pdf->setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf->setResolution(resolution);
        m_result.size = points.toSize();
        if (!p.begin(pdf.get()))
            return std::unexpected(QStringLiteral("Could not write %1").arg(m_path));
    } else {
        svg.setOutputDevice(m_file.get());
        svg.setSize(source.size().toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), source.size()));
        svg.setResolution(96);
        m_result.size = source.size().toSize();
        if (!p.begin(&svg))
            return std::unexpected(QStringLiteral("Could not write %1").arg(m_path));
    }
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_picture.paint(p, QRectF(QPointF(0, 0), source.size()), source, m_options);
    p.end();
    return {};
}

std::optional<PictureFormat> pictureFormatFromName(const QString& name)
{
    if (name == QLatin1String("png"))
        return PictureFormat::png;
    if (name == QLatin1String("pdf"))
        return PictureFormat::pdf;
    if (name == QLatin1String("svg"))
        return PictureFormat::svg;
    return std::nullopt;
}

QString pictureFormatExtension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::png:
        return QStringLiteral(".png");
    case PictureFormat::pdf:
        return QStringLiteral(".pdf");
    case PictureFormat::svg:
        return QStringLiteral(".svg");
    }
    return {};
}

} // namespace pinora
