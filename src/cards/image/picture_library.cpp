#include "cards/image/picture_library.h"

#include "persistence/asset_store.h"
#include "support/thread_priority.h"

namespace pinora {

namespace {
// Copies stop halving below this side; smaller pictures are drawn from that copy.
constexpr int kSmallestLevel = 96;

// The rounded mean of four pixels, channel by channel: the channels are spread over 16-bit
// lanes of one 64-bit word so that all four add up at once without carrying into each other.
quint32 mean(quint32 a, quint32 b, quint32 c, quint32 d)
{
    const auto spread = [](quint32 v) { return quint64(v & 0x00ff00ffu) | (quint64(v & 0xff00ff00u) << 24); };
    quint64 sum = spread(a) + spread(b) + spread(c) + spread(d) + 0x0002000200020002ull;
    sum = (sum >> 2) & 0x00ff00ff00ff00ffull;
    return quint32(sum & 0x00ff00ffu) | quint32((sum >> 24) & 0xff00ff00u);
}

// Half the size, each pixel the mean of a 2 x 2 block (an odd last row or column is left
// out); premultiplied pixels average correctly as they are. Done here rather than by
// QImage::scaled, which hands parts of the work to Qt's shared pool and waits: the same pool
// the UI thread's painter waits on for its large fills.
QImage halved(const QImage& image)
{
    QImage out(image.width() / 2, image.height() / 2, image.format());
    for (int y = 0; y < out.height(); ++y) {
        const auto* top = reinterpret_cast<const quint32*>(image.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const quint32*>(image.constScanLine(2 * y + 1));
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = mean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
    }
    return out;
}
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
        m_levels.push_back(halved(last));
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
