#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include "cards/image/picture_imports.h"

#include <memory>
#include <vector>

namespace pinora {

class AssetStore;

// A decoded picture ready for drawing: the stored pixels and successively halved copies, so a
// picture shown small is drawn from a copy near its drawn size instead of resampling the whole
// stored picture on every frame.
class Picture {
public:
    explicit Picture(QImage full);
    QSize size() const { return m_levels.front().size(); }
    // The smallest copy at least as large as the given device size (the full picture when
    // nothing smaller will do).
    const QImage& levelFor(const QSizeF& deviceSize) const;
    const std::vector<QImage>& levels() const { return m_levels; }

private:
    std::vector<QImage> m_levels;
};
using PicturePtr = std::shared_ptr<const Picture>;

// The pictures of image cards by asset id, and the pictures being added to empty cards. Decoding (through the
// asset store's display handle) and the halved copies are made on the thread pool, once per asset id, and
// shared by every card that shows the picture; they are forgotten when the asset is released. A missing or
// unreadable asset gives a null picture.
class PictureLibrary : public QObject {
    Q_OBJECT
public:
    explicit PictureLibrary(AssetStore& assets, QObject* parent = nullptr);

    QFuture<PicturePtr> picture(const QString& assetId);
    AssetStore& assets() const { return m_assets; }
    // Pictures on their way into empty cards.
    PictureImports& imports() { return m_imports; }

private:
    AssetStore& m_assets;
    PictureImports m_imports;
    QHash<QString, QFuture<PicturePtr>> m_pictures;
};

} // namespace pinora
