#pragma once

#include "cards/drawing/stroke_geometry.h"

#include <QGraphicsObject>

#include <unordered_map>

namespace pinora {

class DrawingMode;

// The sketch on the canvas while drawing mode is on: every stroke (those the eraser marked at
// 25% opacity) and the stroke being drawn, in canvas coordinates above the cards. It never
// takes the pointer. Committed strokes keep their path; while drawing, only the tail of the
// current stroke is repainted.
class DrawingLayer : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double kMarkedOpacity = 0.25;

    DrawingLayer(DrawingMode& mode, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return {}; }
    bool contains(const QPointF&) const override { return false; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    struct Cached {
        StrokePtr stroke; // keeps the key alive
        QPainterPath path;
        QRectF bounds; // with half the width around it
    };
    const Cached& cached(const StrokePtr& stroke);
    void strokesChanged();
    void currentChanged();
    static QRectF tailRect(const Stroke& stroke);

    DrawingMode& m_mode;
    std::unordered_map<const Stroke*, Cached> m_cache;
    std::vector<int> m_drawnMarks;
    size_t m_drawnPoints = 0;
};

} // namespace pinora
