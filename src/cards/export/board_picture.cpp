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
bool settled(CardView* view, const Node& node, const State& state)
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
            if (CardView* shown = view->shownCardView(item->id); shown && !settled(shown, *item, state))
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

bool BoardPicture::settle(int timeoutMs)
{
    const State& s = m_store.state();
    for (const NodePtr& node : m_canvas->shownNodes())
        if (CardView* view = m_canvas->cardView(node->id))
            view->completeLayout();
    QCoreApplication::sendPostedEvents();
    for (const NodePtr& node : m_canvas->shownNodes())
        if (CardView* view = m_canvas->cardView(node->id))
            preparePreviews(view, *node, s);
    const QDeadlineTimer deadline(timeoutMs);
    auto allSettled = [&] {
        for (const NodePtr& node : m_canvas->shownNodes())
            if (CardView* view = m_canvas->cardView(node->id); view && !settled(view, *node, s))
                return false;
        return true;
    };
    do {
        QThreadPool::globalInstance()->waitForDone(20);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (!allSettled() && !deadline.hasExpired());
    // Last layouts after the pictures came in.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return allSettled();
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
    const std::optional<QRectF> source = area(options.nodeIds);
    if (!source)
        return std::unexpected(options.nodeIds.isEmpty()
                                   ? QStringLiteral("The board has no cards to export")
                                   : QStringLiteral("None of the chosen cards is on the board"));
    showOnly(options.nodeIds);
    const auto restore = qScopeGuard([this] { showOnly({}); });

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    PictureExport result;
    switch (options.format) {
    case PictureFormat::png: {
        const int scale = std::clamp(options.scale, 1, kMaxPictureScale);
        const int width = int(source->width()) * scale;
        const int height = int(source->height()) * scale;
        if (qint64(width) * height > (qint64(1) << 31))
            return std::unexpected(
                QStringLiteral("The board is too large for a PNG picture (%1 x %2 pixels); "
                               "export it as a PDF or SVG")
                    .arg(width)
                    .arg(height));
        // Bands of whole rows, at most kPictureTile high and 64 MiB each.
        const int bandHeight = std::clamp(int((qint64(64) << 20) / (qint64(width) * 4)), 1, kPictureTile);
        PngStream png(file, width, height);
        result.size = QSize(width, height);
        result.bands = (height + bandHeight - 1) / bandHeight;
        // Each band is compressed on another thread while the next one is drawn here (the card
        // views draw on this thread only). Two band bitmaps take turns, made once: fresh ones
        // would cost the drawing thread a page fault per 4 KiB. The stream is used by one thread
        // at a time: a band is handed over only after the last one is in, and a bitmap is drawn
        // into again only after the band it held is in.
        std::array<QImage, 2> bitmaps;
        std::future<std::expected<void, QString>> writing;
        const auto written = [&]() -> std::expected<void, QString> {
            return writing.valid() ? writing.get() : std::expected<void, QString>{};
        };
        for (int top = 0, band = 0; top < height; top += bandHeight, ++band) {
            if (stop.stop_requested()) {
                (void)written();
                file.cancelWriting();
                return std::unexpected(pictureExportCancelled);
            }
            const int rows = std::min(bandHeight, height - top);
            QImage& image = bitmaps[band % 2];
            if (image.height() != rows)
                image = QImage(width, rows, QImage::Format_RGB32);
            {
                QPainter p(&image);
                p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                 QPainter::SmoothPixmapTransform);
                const QRectF bandSource(source->left(), source->top() + double(top) / scale,
                                        double(width) / scale, double(rows) / scale);
                paint(p, QRectF(0, 0, width, rows), bandSource, options);
            }
            if (auto previous = written(); !previous)
                return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, previous.error()));
            writing = std::async(std::launch::async, [&png, &image] { return png.writeRows(image); });
            if (progress)
                progress(band + 1, result.bands);
        }
        if (auto last = written(); !last)
            return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, last.error()));
        if (auto finished = png.finish(); !finished)
            return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, finished.error()));
        break;
    }
    case PictureFormat::pdf: {
        // One canvas unit is one CSS pixel, 1/96 inch; boards too large for a page are drawn at a
        // coarser resolution instead, so the painter always draws the cards at full size.
        const double longest = std::max(source->width(), source->height()) * 0.75;
        const int resolution =
            longest > kMaxPdfPagePoints ? int(std::ceil(96 * longest / kMaxPdfPagePoints)) : 96;
        const QSizeF points = source->size() * (72.0 / resolution);
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Pinora"));
        pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(resolution);
        QPainter p;
        if (!p.begin(&pdf))
            return std::unexpected(QStringLiteral("Could not write %1").arg(path));
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        paint(p, QRectF(QPointF(0, 0), source->size()), *source, options);
        p.end();
        result.size = points.toSize();
        break;
    }
    case PictureFormat::svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(source->size().toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), source->size()));
        svg.setResolution(96);
        QPainter p;
        if (!p.begin(&svg))
            return std::unexpected(QStringLiteral("Could not write %1").arg(path));
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        paint(p, QRectF(QPointF(0, 0), source->size()), *source, options);
        p.end();
        result.size = source->size().toSize();
        break;
    }
    }
    if (progress && options.format != PictureFormat::png)
        progress(1, 1);
    if (!file.commit())
        return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    return result;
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
