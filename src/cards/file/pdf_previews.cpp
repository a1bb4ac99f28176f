/*
 * Renders the top of a PDF's first page at a requested pixel size and keeps the results. pageTop
 * returns a cached image or starts a render on a one-thread pool and returns null. When the render
 * finishes, the image is cached under its asset and size, or the asset is marked unreadable, and
 * rendered is emitted. Assets released by the AssetStore lose their cached pages and their
 * unreadable mark.
 */
#include "cards/file/pdf_previews.h"

#include "persistence/asset_store.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPromise>
#include <QtConcurrent>

#include <cmath>

namespace pinora {

namespace {
// A page far taller than wide is rendered at most this many rows high and its top scaled up,
// so a strange page never costs more than a bounded bitmap.
constexpr int kLargestRenderSide = 8192;
} // namespace

QImage renderPdfPageTop(const QString& path, QSize pixels)
{
    if (pixels.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    const QSizeF points = document.pagePointSize(0);
    if (!(points.width() > 0) || !(points.height() > 0))
        return {};
    double width = pixels.width();
    // The height follows the page's aspect ratio. For example, 400 px across a 612 × 792 pt page
    // gives about 517.6 px.
    double height = width * points.height() / points.width();
    // Only very tall or very wide pages are scaled down. A 400 × 40000 strip gets a scale of 8192
    // / 40000 = 0.2048 and is rendered at 82 × 8192.
    const double scale = std::min(1.0, kLargestRenderSide / std::max(width, height));
    const QSize rendered(std::max(1, int(std::ceil(width * scale))),
                         std::max(1, int(std::ceil(height * scale))));
    const QImage page = document.render(0, rendered);
    if (page.isNull())
        return {};
    // Pages come back transparent where nothing is drawn: they go onto white paper.
    QImage top(pixels, QImage::Format_RGB32);
    top.fill(Qt::white);
    QPainter p(&top);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing at 1 / scale restores the full size. The target image is only `pixels` high, so
    // everything below the top is cropped away.
    p.scale(1 / scale, 1 / scale);
    p.drawImage(0, 0, page);
    p.end();
    return top;
}

PdfPreviews::PdfPreviews(AssetStore& assets, qint64 cacheBytes, QObject* parent)
    : QObject(parent), m_assets(assets)
{
    // One page at a time: PDF rendering is serialised inside the renderer anyway, and the other
    // core stays free for the window.
    m_pool.setMaxThreadCount(1);
    // Cache costs are counted in KiB so that large byte budgets still fit in an int.
    m_cache.setMaxCost(int(std::min<qint64>(cacheBytes / 1024, std::numeric_limits<int>::max())));
    connect(&assets, &AssetStore::released, this, &PdfPreviews::forget);
}

PdfPreviews::~PdfPreviews()
{
    for (QFuture<QImage>& render : m_pending)
        render.cancel();
    // Waiting lets queued or running renders, which hold a reference to the asset store, finish
    // before this object is destroyed.
    m_pool.waitForDone();
}

QString PdfPreviews::keyOf(const QString& assetId, QSize pixels)
{
    return assetId + QLatin1Char('/') + QString::number(pixels.width()) + QLatin1Char('x') +
           QString::number(pixels.height());
}

QImage PdfPreviews::cached(const QString& assetId, QSize pixels) const
{
    const QImage* image = m_cache.object(keyOf(assetId, pixels));
    return image ? *image : QImage();
}

QImage PdfPreviews::pageTop(const QString& assetId, QSize pixels)
{
    const QString key = keyOf(assetId, pixels);
    if (const QImage* image = m_cache.object(key))
        return *image;
    // Known-bad assets are not rendered again, and a size already in flight is not asked for
    // twice.
    if (m_unreadable.contains(assetId) || m_pending.contains(key))
        return {};
    AssetStore& assets = m_assets;
    QFuture<QImage> render =
        QtConcurrent::run(&m_pool, [&assets, assetId, pixels](QPromise<QImage>& promise) {
            if (promise.isCanceled())
                return;
            const std::optional<QString> path = assets.pathSync(assetId);
            promise.addResult(path ? renderPdfPageTop(*path, pixels) : QImage());
        });
    render.then(this, [this, key, assetId, pixels](const QImage& image) {
        m_pending.remove(key);
        // A missing path and a failed render both mark the whole asset unreadable.
        if (image.isNull())
            m_unreadable.insert(assetId);
        else
            m_cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
        Q_EMIT rendered(assetId, pixels);
    });
    m_pending.insert(key, render);
    return {};
}

void PdfPreviews::forget(const QStringList& assetIds)
{
    for (const QString& id : assetIds) {
        m_unreadable.remove(id);
        // The trailing slash keeps one id from matching keys of another id that starts with the
        // same characters.
        const QString prefix = id + QLatin1Char('/');
        for (const QString& key : m_cache.keys())
            if (key.startsWith(prefix))
                m_cache.remove(key);
    }
}

} // namespace pinora
