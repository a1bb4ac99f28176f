#pragma once

#include <QPixmapCache>
#include <QPointF>
#include <QRectF>

#include <functional>

class QGraphicsObject;
class QPainter;

namespace pinora {

// A card's drawing kept as a picture, made at a scale step near the zoom and drawn scaled while
// the zoom stays near it, so a zooming board does not lay out and draw every card's text for
// every frame. The pixels live in QPixmapCache, whose limit bounds their memory; a picture it
// dropped is made again when next needed.
class CardPicture {
public:
    using Render = std::function<void(QPainter&)>;

    CardPicture() = default;
    CardPicture(const CardPicture&) = delete;
    CardPicture& operator=(const CardPicture&) = delete;
    ~CardPicture();

    // Draws item's bounds from the picture at the painter's scale. The picture is made first
    // with render (painting the item in its local coordinates) when there is none for this
    // scale step and these bounds, or when it may be out of date.
    void paint(QPainter& painter, const QRectF& bounds, const Render& render, QGraphicsObject* item);

    // The card changed: the next paint makes a new picture.
    void invalidate() { m_scale = 0; }

    // Whether the last paint drew from a picture made earlier (for tests).
    bool reused() const { return m_reused; }

private:
    struct Linear {
        double m11 = 0, m12 = 0, m21 = 0, m22 = 0;
        bool operator==(const Linear&) const = default;
    };

    QPixmapCache::Key m_key;
    double m_scale = 0;
    QRectF m_bounds;
    QPointF m_offset; // where bounds' top-left sits inside the picture's first pixel
    Linear m_lastLinear;
    bool m_reused = false;
};

} // namespace pinora
