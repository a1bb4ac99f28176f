#pragma once

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace pinora {

class AssetStore;

// The top of a PDF's first page: rendered `pixels.width()` wide on white, cut to
// `pixels.height()` rows. A null image when the file cannot be opened or has no page (damaged,
// truncated, encrypted, gone). Blocking: a worker thread's job.
QImage renderPdfPageTop(const QString& path, QSize pixels);

// The first pages of PDF files as file cards show them, rendered on a worker thread at the size
// a card needs on screen and shared by every card that shows the same asset at that size.
// Finished renders stay in a cache of bounded size (least recently used go first); a PDF that
// cannot be rendered is remembered as such until its asset is released.
class PdfPreviews : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultCacheBytes = 64 * 1024 * 1024;

    explicit PdfPreviews(AssetStore& assets, qint64 cacheBytes = kDefaultCacheBytes,
                         QObject* parent = nullptr);
    // Renders not yet started are cancelled; the one under way is waited for.
    ~PdfPreviews() override;

    // The page top of an asset at a pixel size when it is in the cache; otherwise a null image,
    // and the render starts unless it is under way or the PDF is known to be unreadable.
    // rendered() tells when it is done.
    QImage pageTop(const QString& assetId, QSize pixels);
    // The page top from the cache, or a null image.
    QImage cached(const QString& assetId, QSize pixels) const;
    // The asset's PDF could not be rendered (it stays so until the asset is released).
    bool unreadable(const QString& assetId) const { return m_unreadable.contains(assetId); }

    qint64 cacheLimitBytes() const { return qint64(m_cache.maxCost()) * 1024; }
    qint64 cachedBytes() const { return qint64(m_cache.totalCost()) * 1024; }

Q_SIGNALS:
    // A render finished: the page top is in the cache, or the PDF proved unreadable.
    void rendered(const QString& assetId, QSize pixels);

private:
    static QString keyOf(const QString& assetId, QSize pixels);
    void forget(const QStringList& assetIds);

    AssetStore& m_assets;
    QThreadPool m_pool;
    // Cost in KiB, so the limit fits QCache's int.
    QCache<QString, QImage> m_cache;
    QHash<QString, QFuture<QImage>> m_pending;
    QSet<QString> m_unreadable;
};

} // namespace pinora
