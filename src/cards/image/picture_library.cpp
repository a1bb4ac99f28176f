#include "cards/image/picture_library.h"

#include "persistence/asset_store.h"
#include "support/thread_priority.h"

namespace pinora {

namespace {
// Copies stop halving below this side; smaller pictures are drawn from that copy.
constexpr int kSmallestLevel = 96;
} // namespace

Picture::Picture(QImage full)
{
    // The raster painter draws these two formats fastest; a picture already in one of them
    // keeps sharing its pixels with the asset store's decoded copy.
    if (full.format() != QImage::Format_RGB32 && full.format() != QImage::Format_ARGB32_Premultiplied)
        full = full.convertToFormat(full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
    m_levels.push_back(std::move(full));
    while (true) {
        const QImage& last = m_levels.back();
        if (std::max(last.width(), last.height()) / 2 < kSmallestLevel || last.width() < 2 ||
            last.height() < 2)
            break;
        m_levels.push_back(last.scaled(last.width() / 2, last.height() / 2, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation));
    }
}

const QImage& Picture::levelFor(const QSizeF& deviceSize) const
{
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        if (it->width() >= deviceSize.width() && it->height() >= deviceSize.height())
            return *it;
    return m_levels.front();
}

PictureLibrary::PictureLibrary(AssetStore& assets, QObject* parent)
    : QObject(parent), m_assets(assets), m_imports(assets)
{
    connect(&assets, &AssetStore::released, this, [this](const QStringList& ids) {
        for (const QString& id : ids)
            m_pictures.remove(id);
    });
}

QFuture<PicturePtr> PictureLibrary::picture(const QString& assetId)
{
    if (auto it = m_pictures.constFind(assetId); it != m_pictures.cend())
        return *it;
    QFuture<PicturePtr> future =
        m_assets.displayHandle(assetId).then(m_assets.threads(), [](const QImage& image) -> PicturePtr {
            lowerThreadPriority();
            if (image.isNull())
                return nullptr;
            return std::make_shared<const Picture>(image);
        });
    m_pictures.insert(assetId, future);
    return future;
}

} // namespace pinora
