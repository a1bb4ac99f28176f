#include "canvas/card_picture.h"

#include "canvas/card_detail.h"

#include <QApplication>
#include <QGraphicsObject>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace pinora {

namespace {

// Cards drawn from a picture after a zoom step are drawn afresh once the zoom rests: a change
// that reached a card in the same frame as a zoom step would otherwise stay unseen.
class RecheckQueue : public QObject {
public:
    static constexpr int kDelayMs = 200;

    explicit RecheckQueue(QObject* parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kDelayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto items = std::exchange(m_items, {});
            for (const QPointer<QGraphicsObject>& item : items)
                if (item)
                    item->update();
        });
    }
    void add(QGraphicsObject* item)
    {
        m_items.insert(item, item);
        m_timer.start();
    }

private:
    QHash<QGraphicsObject*, QPointer<QGraphicsObject>> m_items;
    QTimer m_timer;
};

void recheckLater(QGraphicsObject* item)
{
    static QPointer<RecheckQueue> queue;
    if (!queue)
        queue = new RecheckQueue(qApp);
    queue->add(item);
}

} // namespace

CardPicture::~CardPicture()
{
    if (m_key.isValid())
        QPixmapCache::remove(m_key);
}

void CardPicture::paint(QPainter& p, const QRectF& bounds, const Render& render, QGraphicsObject* item)
{
    const QTransform t = p.deviceTransform();
    const double scale = std::hypot(t.m11(), t.m12());
    const double made = pictureScaleFor(scale);
    const Linear linear{t.m11(), t.m12(), t.m21(), t.m22()};
    // Qt asks a cached item to paint again at an unchanged transform only when the item was
    // updated or its cached drawing was dropped: then the picture may be out of date as well.
    const bool sameTransform = linear == m_lastLinear;
    m_lastLinear = linear;

    QPixmap picture;
    m_reused = !sameTransform && m_key.isValid() && m_scale == made && m_bounds == bounds &&
               QPixmapCache::find(m_key, &picture);
    if (m_reused) {
        recheckLater(item);
    } else {
        // The picture starts at the same fraction of a pixel as the bounds do on the device,
        // so at its own scale it is copied pixel for pixel.
        const QPointF origin = t.map(bounds.topLeft());
        m_offset = QPointF(origin.x() - std::floor(origin.x()), origin.y() - std::floor(origin.y()));
        picture = QPixmap(int(std::ceil(bounds.width() * made + m_offset.x())),
                          int(std::ceil(bounds.height() * made + m_offset.y())));
        picture.fill(Qt::transparent);
        {
            QPainter pp(&picture);
            pp.setRenderHints(p.renderHints());
            pp.translate(m_offset);
            pp.scale(made, made);
            pp.translate(-bounds.topLeft());
            render(pp);
        }
        if (m_key.isValid())
            QPixmapCache::remove(m_key);
        m_key = QPixmapCache::insert(picture);
        m_scale = made;
        m_bounds = bounds;
    }
    const QRectF target(bounds.topLeft() - m_offset / m_scale, QSizeF(picture.size()) / m_scale);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, picture, QRectF(picture.rect()));
    p.restore();
}

} // namespace pinora
