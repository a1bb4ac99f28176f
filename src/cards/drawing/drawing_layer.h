#pragma once

#include "cards/drawing/stroke_geometry.h"

#include <QGraphicsObject>

#include <unordered_map>

namespace pinora {

class DrawingMode;

// The sketch on the canvas while drawing mode is on: every stroke (those the eraser marked at
// 25% opacity) and the stroke being drawn, in canvas coordinates above the cards. It never
// takes the pointer. Committed strokes keep their path; while drawing, only the tail of the
// current stroke is repainted, and the stroke is kept in pieces of settled curves so that a
// long stroke costs no more per move than a short one.
class DrawingLayer : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double kMarkedOpacity = 0.25;
    // Curves per settled piece of the stroke being drawn.
    static constexpr size_t kPieceCurves = 48;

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
    void settlePieces(const Stroke& stroke);
    // The curves not yet in a settled piece, with the closing segment.
    QPainterPath currentTail(const Stroke& stroke) const;

    DrawingMode& m_mode;
    std::unordered_map<const Stroke*, Cached> m_cache;
    std::vector<int> m_drawnMarks;
    size_t m_drawnPoints = 0;
    struct Piece {
        QPainterPath path;
        QRectF bounds;
    };
    std::vector<Piece> m_pieces; // settled runs of the current stroke's curves
};

} // namespace pinora
